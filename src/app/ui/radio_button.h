// Radio buttons joined in a named group, so that one of them is chosen at a
// time. Each button's label and value come from its symbol's data ("label",
// "value"); its child "dot" shows while it is selected and "txtLabel" shows
// the label.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class RadioButton : public runtime::MovieClip {
 public:
  void onConstruct() override;
  static inline const std::vector<std::string> kChildren = {"dot", "txtLabel"};
  const std::string& label() const { return label_; }
  const std::string& value() const { return value_; }
  bool selected() const { return selected_; }
  void setSelected(bool selected);

 private:
  std::string label_;
  std::string value_;
  bool selected_ = false;
};

class RadioGroup {
 public:
  explicit RadioGroup(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  // Joins a button; a click on it selects it and then calls onClick. The
  // click listener lives as long as `owner`.
  void addRadioButton(RadioButton* button, runtime::DisplayObject* owner);
  void setSelection(RadioButton* button);
  // The selected button, null when none (or it is gone).
  RadioButton* selection() const;

  std::function<void(RadioGroup&)> onClick;

 private:
  std::string name_;
  std::vector<std::weak_ptr<runtime::DisplayObject>> buttons_;
  std::weak_ptr<runtime::DisplayObject> selected_;
};

}  // namespace vostrel::app
