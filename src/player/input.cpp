/*
 * Maps window pixels to stage units and keys to button taps: keyAction picks an action, buttonOf
 * names its button, and tapByKey looks that name up under the root and leaves the tap to the
 * runtime.
 */
#include "input.h"

namespace vostrel::player {

void pixelToStage(const platform::StageFit& fit, double px, double py, double& sx, double& sy) {
  // A scale of zero or less counts as 1, which keeps the division finite. With scale 2 and offsetX
  // 10, pixel 110 lands on stage x 50.
  double s = fit.scale > 0 ? fit.scale : 1;
  sx = (px - fit.offsetX) / s;
  sy = (py - fit.offsetY) / s;
}

KeyAction keyAction(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return KeyAction::Back;
    case SDLK_PAGEUP:
    case SDLK_RIGHT:
      return KeyAction::PrevPage;
    case SDLK_PAGEDOWN:
    case SDLK_LEFT:
      return KeyAction::NextPage;
    case SDLK_SPACE:
      return KeyAction::Pause;
    case SDLK_F11:
      return KeyAction::FullScreen;
    case SDLK_BACKSPACE:
      return KeyAction::DeleteChar;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyAction::Submit;
    default:
      return KeyAction::None;
  }
}

const char* buttonOf(KeyAction action) {
  switch (action) {
    case KeyAction::Back:
      return "btnBack";
    case KeyAction::PrevPage:
      return "btnPrev";
    case KeyAction::NextPage:
      return "btnNext";
    case KeyAction::Pause:
      return "btnPause";
    default:
      return "";
  }
}

bool tapByKey(runtime::Runtime& rt, const std::string& name) {
  // Actions without a button arrive here as an empty name and tap nothing.
  if (name.empty() || !rt.root()) return false;
  return rt.tapIfReachable(runtime::findPath(rt.root(), name));
}

}  // namespace vostrel::player
