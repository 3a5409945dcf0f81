/*
 * Keeps one button of a group selected and shows it by its dot. A button reads its label, value
 * and starting state from its symbol's data; joining a group adds a click listener that goes
 * through setSelection and then onClick. Calling setSelection directly changes the choice without
 * calling onClick.
 */
#include "ui/radio_button.h"

#include "named_children.h"

namespace vostrel::app {

void RadioButton::onConstruct() {
  requireChildren(*this, kChildren);
  const auto& data = def().data;
  if (auto it = data.find("label"); it != data.end()) label_ = it->second;
  if (auto it = data.find("value"); it != data.end()) value_ = it->second;
  // A button with label "3" and no value answers "3" for both.
  if (value_.empty()) value_ = label_;
  if (auto* text = child<runtime::TextField>("txtLabel"); text && !label_.empty())
    text->setText(label_);
  // Only the exact text "true" selects; "True" or "1" does not.
  if (auto it = data.find("selected"); it != data.end()) selected_ = it->second == "true";
  setSelected(selected_);
}

void RadioButton::setSelected(bool selected) {
  selected_ = selected;
  if (auto* dot = getChildByName("dot")) dot->setVisible(selected);
}

void RadioGroup::addRadioButton(RadioButton* button, runtime::DisplayObject* owner) {
  if (!button) return;
  buttons_.push_back(button->self());
  // If two joined buttons both start selected, the later one wins and the earlier dot is hidden.
  if (button->selected()) setSelection(button);
  button->on(
      runtime::events::kClick,
      [this, button](runtime::Event&) {
        setSelection(button);
        if (onClick) onClick(*this);
      },
      owner);
}

// Null clears every dot and the stored choice. The cast holds because addRadioButton is the only
// place that fills buttons_.
void RadioGroup::setSelection(RadioButton* button) {
  for (const auto& weak : buttons_)
    if (auto b = weak.lock(); b && !b->destroyed())
      static_cast<RadioButton*>(b.get())->setSelected(b.get() == button);
  if (button)
    selected_ = button->self();
  else
    selected_.reset();
}

RadioButton* RadioGroup::selection() const {
  auto s = selected_.lock();
  return s && !s->destroyed() ? static_cast<RadioButton*>(s.get()) : nullptr;
}

}  // namespace vostrel::app
