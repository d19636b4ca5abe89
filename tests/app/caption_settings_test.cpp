#include "app/caption_settings.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

namespace {

// One setter given a value, and the settings it must leave.
struct SetterCase {
    const char* name;
    std::function<void(CaptionSettings&)> set;
    std::function<bool(const CaptionSettings&)> holds;
};

void PrintTo(const SetterCase& row, std::ostream* out)
{
    *out << row.name;
}

const SetterCase kSetterCases[] = {
    {"ListFilePath", [](CaptionSettings& s) { s.SetListFilePath("/photos/liste.txt"); },
     [](const CaptionSettings& s) { return s.ListFilePath() == "/photos/liste.txt"; }},
    {"Fields", [](CaptionSettings& s) { s.SetFields({.textSizeText = "24"}); },
     [](const CaptionSettings& s) { return s.Fields() == OverlayFields{.textSizeText = "24"}; }},
    {"Look",
     [](CaptionSettings& s) { s.SetFields({.look = {.anchor = TextAnchor::kBottomRight}}); },
     [](const CaptionSettings& s) { return s.Fields().look.anchor == TextAnchor::kBottomRight; }},
    {"Place", [](CaptionSettings& s) { s.SetPlace({120, -60}); },
     [](const CaptionSettings& s) {
         return s.Fields() == OverlayFields{.posXText = "120", .posYText = "-60"};
     }},
    {"Output", [](CaptionSettings& s) { s.SetOutput({.keepJpeg = true}); },
     [](const CaptionSettings& s) { return s.Output().keepJpeg; }},
};

class CaptionSettingsSetter : public ::testing::TestWithParam<SetterCase> {};

// A change is told once, after the value is held; the same value given again is
// no change, so that a view writing back what it shows starts no round.
TEST_P(CaptionSettingsSetter, TellsEachChangeOnceAndNoneForTheValueHeld)
{
    CaptionSettings settings;
    bool heldWhenTold = false;
    QObject::connect(&settings, &CaptionSettings::Changed,
                     [&] { heldWhenTold = GetParam().holds(settings); });
    QSignalSpy changes(&settings, &CaptionSettings::Changed);
    GetParam().set(settings);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(heldWhenTold);
    GetParam().set(settings);
    EXPECT_EQ(changes.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Setters, CaptionSettingsSetter, ::testing::ValuesIn(kSetterCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
