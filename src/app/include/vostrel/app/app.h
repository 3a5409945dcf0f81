// Entry points of the app for hosts (the player, the headless driver, tests).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

// Name of the root symbol of the app's library.
inline constexpr const char* kRootSymbol = "Brimlet";

// Links the app's classes to their symbols. Call once per runtime, before start.
void registerClasses(runtime::Runtime& rt);

// Every child the app's classes reach by name that the library does not
// place, every pad whose catalogue data cannot be read and every class the
// library names that the app lacks: one line each, naming the file, the
// symbol, its class and the child or field.
std::vector<std::string> checkNamedChildren(const format::Library& lib);

// Resets the shared values of the root class ("class load") and starts the
// root clip on the stage. Returns the root, or null when the library lacks it.
runtime::MovieClip* startApp(runtime::Runtime& rt);

// A shared value of the root class by name, printed as text: LOOPING,
// FRAME_STR, GAME_LABEL, addCounter, creditWindow ("none" or "open"),
// READ_REPEATS (0: until stopped), SLOW (the tortoise switch), parentsPage
// ("none" or "open") and adultCheck (the number the open adult check asks
// for, "none" when none is open).
// Empty when the name is unknown.
std::optional<std::string> sharedValue(const std::string& name);

// Changes a parents' choice while the app runs, as the parents' page does:
// "repeats", how many times a tapped item or row is read while the loop
// switch is on ("until-stopped", "3" or "5"); "tortoise" and "loop", the
// switches' states when the reader opens ("on" or "off"); "rows", whether the
// rows' play controls show ("on" or "off"). The choice applies at once and is
// kept where resume is on. "playOffline" is the operator's switch that lets
// voices play without a network ("on" or "off"). Returns why it was refused,
// empty when it was taken.
std::string setParentSetting(const std::string& name, const std::string& value);
bool isParentSetting(const std::string& name);

// Where the child is, as a browser's history keeps it: 0 on the title, else
// the book's page (1 the contents); -1 before the app has started.
int currentPlace(runtime::Runtime& rt);
// What a phone's back key does first: closes what is open over the book
// (the adult check, the credits or another screen, the page dialog, the
// support page's forms). False when nothing was open.
bool closeDialog(runtime::Runtime& rt);
// Goes to a place of the history: 0 the title, else that page (from the
// title the reader opens there). False when the book has no such page.
bool goToPlace(runtime::Runtime& rt, int place);
// What the pages a turn from the one shown would draw first, the next page
// before the previous one (as Runtime::previewFrame sees them), for a host
// to prepare their pictures while idle; empty outside the reader.
runtime::DrawList nearbyPages(runtime::Runtime& rt);
// The sounds the pages a turn away say as they open (what an activity placed
// on them says to do), the next page's first, read from the library alone,
// for a host to make ready while idle; empty outside the reader or with the
// instructions switched off.
std::vector<std::string> nearbyPageSounds(runtime::Runtime& rt);

// Keys of a keyboard, as the reader's buttons: the pages run right to left,
// so the left arrow is the next page.
enum class Key { PrevPage, NextPage, PlayPause, Close, Confirm };
// Taps the button the key stands for when a finger could (shown and not
// covered); Close closes a dialog; Confirm submits the focused field or
// the page dialog. Returns whether the key did something.
bool pressKey(runtime::Runtime& rt, Key key);

}  // namespace vostrel::app
