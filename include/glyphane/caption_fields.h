#pragma once

#include <QString>

#include <optional>

// A caption's fields, filled from each photograph when the run is asked to
// (TextLook::textFields): « © {auteur} {date:yyyy} ». A field is a name between
// braces, {date} with a format after a colon (Qt's QDateTime format, dd/MM/yyyy, its
// names in French);
// {{ and }} are a brace. The names: date, heure, appareil, objectif, auteur,
// copyright, titre, lieu, fichier, n, total.

// The first field of `text` that names none of these, as written, braces included
// (« {auteurs} », « {date » where the brace is never closed); nothing where every
// field is known. A run refuses such a text before it starts.
std::optional<QString> UnknownField(const QString& text);

// The refusal of a text's unknown field as the user reads it: « champ inconnu
// « {auteurs} » : attendu {date}, … ».
QString DescribeUnknownField(const QString& field);
