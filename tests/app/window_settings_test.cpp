#include "app/window_settings.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

namespace {

// One setter given a value, and the settings it must leave.
struct SetterCase {
    const char* name;
    std::function<void(WindowSettings&)> set;
    std::function<bool(const WindowSettings&)> holds;
};

void PrintTo(const SetterCase& row, std::ostream* out)
{
    *out << row.name;
}

const SetterCase kSetterCases[] = {
    {"ListFilePath", [](WindowSettings& s) { s.SetListFilePath("/photos/liste.txt"); },
     [](const WindowSettings& s) { return s.ListFilePath() == "/photos/liste.txt"; }},
    {"Fields", [](WindowSettings& s) { s.SetFields({.textSizeText = "24"}); },
     [](const WindowSettings& s) { return s.Fields() == OverlayFields{.textSizeText = "24"}; }},
    {"Look",
     [](WindowSettings& s) { s.SetFields({.look = {.anchor = TextAnchor::kBottomRight}}); },
     [](const WindowSettings& s) { return s.Fields().look.anchor == TextAnchor::kBottomRight; }},
    {"Position", [](WindowSettings& s) { s.SetPosition({120, -60}); },
     [](const WindowSettings& s) {
         return s.Fields() == OverlayFields{.posXText = "120", .posYText = "-60"};
     }},
    {"Output", [](WindowSettings& s) { s.SetOutput({.keepJpeg = true}); },
     [](const WindowSettings& s) { return s.Output().keepJpeg; }},
};

class WindowSettingsSetter : public ::testing::TestWithParam<SetterCase> {};

// A change is told once, after the value is held; the same value given again is
// no change, so that a view writing back what it shows starts no round.
TEST_P(WindowSettingsSetter, TellsEachChangeOnceAndNoneForTheValueHeld)
{
    WindowSettings settings;
    bool heldWhenTold = false;
    QObject::connect(&settings, &WindowSettings::Changed,
                     [&] { heldWhenTold = GetParam().holds(settings); });
    QSignalSpy changes(&settings, &WindowSettings::Changed);
    GetParam().set(settings);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(heldWhenTold);
    GetParam().set(settings);
    EXPECT_EQ(changes.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Setters, WindowSettingsSetter, ::testing::ValuesIn(kSetterCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
