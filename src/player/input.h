// Input of the player that does not depend on a window: where a pixel lands
// on the stage, which key stands for which button, taps that a key
// synthesizes, and editing of the focused input field.
#pragma once

#include <SDL_keycode.h>

#include <memory>
#include <string>

#include "vostrel/platform/renderer.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::player {

// A window pixel in stage units, through the show-all letterbox `fit`.
void pixelToStage(const platform::StageFit& fit, double px, double py, double& sx, double& sy);

enum class KeyAction { None, Back, PrevPage, NextPage, Pause, FullScreen, DeleteChar, Submit };

// Escape and the Android back key go back; Page Up and the Right arrow turn
// to the previous page, Page Down and the Left arrow to the next (pages run
// right to left); Space is the pause button; F11 toggles full screen;
// Backspace deletes in the focused field; Return (or Enter) submits it.
KeyAction keyAction(SDL_Keycode key);

// The button a key action taps, empty for actions that are no tap.
const char* buttonOf(KeyAction action);

// Shown when it and every ancestor are visible and it is on the stage.
bool shownOnStage(const runtime::DisplayObject* o);

// Taps the named child of the root at its stage centre, through the
// runtime's hit testing, when the tap could happen there: the object is
// shown and nothing else covers its centre. Returns whether it tapped.
bool tapByKey(runtime::Runtime& rt, const std::string& name);

// The input field that takes typed text: focused by a press on it, left by
// a press anywhere else or when it is no longer shown.
class TextEntry {
 public:
  // Called before the runtime sees a press at a stage point. Returns whether
  // a field is focused afterwards.
  bool press(runtime::Runtime& rt, double x, double y);
  // Drops the focus when the field went away or was hidden; returns whether
  // a field is still focused.
  bool check();
  bool active() const { return !field_.expired(); }
  // Takes the typing to a field the app offers (see Runtime::requestFocus).
  void focus(runtime::TextField* f);
  runtime::TextField* field() const;
  // Typed text (UTF-8) added at the end, or in place of the whole text while
  // it is selected; the field's restriction and length limit apply. A change
  // raises the field's change event.
  void type(const std::string& text);
  // Deletes the last character (a whole UTF-8 sequence).
  void deleteChar();
  void blur();

 private:
  void setText(runtime::TextField* f, const std::string& text);
  std::weak_ptr<runtime::DisplayObject> field_;
};

// Drops the last UTF-8 character of `s`.
void popUtf8(std::string& s);

}  // namespace vostrel::player
