// Parameter objects of the kit: a name, a kind, a current value and the host
// bookkeeping (display name, visibility, change flags).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ffgl/FFGLTypes.h"

namespace ffglqs {

class Param {
 public:
  Param(std::string name, FFUInt32 type, float value);
  virtual ~Param() = default;

  const std::string& GetName() const { return name_; }
  FFUInt32 GetType() const { return type_; }
  const std::string& GetDisplayName() const { return displayName_; }
  // Does not raise an event: display names are fixed before the host sees them.
  void SetDisplayName(std::string name) { displayName_ = std::move(name); }
  // The fold of the host's panel the parameter goes in (one word).
  const std::string& GetGroup() const { return group_; }
  void SetGroup(std::string group) { group_ = std::move(group); }
  bool IsVisible() const { return visible_; }

  virtual void SetValue(float value);
  float GetValue() const { return value_; }
  // The value the parameter was made with: what programs see while the host's
  // value is not a finite number.
  float GetDefaultValue() const { return defaultValue_; }
  // Text kinds store a copy; a null pointer counts as empty.
  virtual void SetText(const char* text);
  virtual const std::string& GetText() const;
  virtual bool IsText() const { return false; }
  // The value as the host shows it.
  virtual std::string DisplayText() const;
  // Copies text into this parameter's own display buffer, for hosts that keep
  // the pointer: it stays valid as long as the parameter (so the instance)
  // does and changes only when this parameter's display text is asked again.
  const char* StoreHostDisplay(const std::string& text);
  virtual RangeStruct GetRange() const { return RangeStruct{0.0f, 1.0f}; }
  virtual FFUInt32 NumElements() const { return 0; }
  virtual const char* ElementName(FFUInt32 index) const;
  virtual float ElementValue(FFUInt32 index) const;

  // Change flags reported through the parameter events call.
  FFUInt64 PendingEvents() const { return events_; }
  void ClearEvents() { events_ = 0; }

 protected:
  void RaiseEvent(FFUInt64 flags) { events_ |= flags; }
  float value_;

 private:
  float defaultValue_;
  std::string name_;
  std::string displayName_;
  std::string group_;
  FFUInt32 type_;
  bool visible_ = true;
  FFUInt64 events_ = 0;
  // Longer texts are cut; a fixed array never moves, unlike a string's storage.
  char hostDisplay_[256] = {};
};

class ParamRange : public Param {
 public:
  static std::shared_ptr<ParamRange> Create(std::string name, float value, RangeStruct range);
  ParamRange(std::string name, float value, RangeStruct range);
  RangeStruct GetRange() const override { return range_; }
  std::string DisplayText() const override;

 private:
  RangeStruct range_;
};

class ParamBool : public Param {
 public:
  static std::shared_ptr<ParamBool> Create(std::string name, bool value);
  ParamBool(std::string name, bool value);
  // A boolean holds 0 or 1.
  void SetValue(float value) override;
  std::string DisplayText() const override;
};

// A momentary parameter; the kit resets it to 0 after every processed frame.
class ParamTrigger : public Param {
 public:
  static std::shared_ptr<ParamTrigger> Create(std::string name);
  explicit ParamTrigger(std::string name);
  void SetValue(float value) override;
  std::string DisplayText() const override;
};

class ParamOption : public Param {
 public:
  static std::shared_ptr<ParamOption> Create(std::string name, std::vector<std::string> labels,
                                             FFUInt32 defaultIndex);
  ParamOption(std::string name, std::vector<std::string> labels, FFUInt32 defaultIndex);
  // Stores the nearest whole index (halves up, as the display rounds) of a
  // value within the labels; anything else (negative, too large, not a
  // number) stores 0.
  void SetValue(float value) override;
  std::string DisplayText() const override;
  FFUInt32 NumElements() const override { return static_cast<FFUInt32>(labels_.size()); }
  const char* ElementName(FFUInt32 index) const override;
  float ElementValue(FFUInt32 index) const override;
  // The chosen label's index, safe for any stored value.
  FFUInt32 Index() const;

 private:
  std::vector<std::string> labels_;
};

class ParamText : public Param {
 public:
  static std::shared_ptr<ParamText> Create(std::string name, std::string text = {});
  ParamText(std::string name, std::string text);
  void SetText(const char* text) override;
  const std::string& GetText() const override { return text_; }
  bool IsText() const override { return true; }
  std::string DisplayText() const override { return text_; }

 private:
  std::string text_;
};

}  // namespace ffglqs
