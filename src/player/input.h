// Input of the player that does not depend on a window: where a pixel lands
// on the stage, which key stands for which button, taps that a key
// synthesizes. The focused input field and its editing are the runtime's.
#pragma once

#include <SDL_keycode.h>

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

// Taps the named child of the root at its stage centre, through the
// runtime's hit testing, when the tap could happen there: the object is
// shown and nothing else covers its centre. Returns whether it tapped.
bool tapByKey(runtime::Runtime& rt, const std::string& name);

}  // namespace vostrel::player
