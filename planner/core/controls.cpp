/*
 * Holds the state of one window control and reports changes to it. Each setter stores its value
 * first and then calls Changed, which tells the attached sink which property moved. The
 * constructor, Design and CopyAs write the fields directly, so they report nothing.
 */
#include "controls.h"

namespace brevik {

std::string_view Color::SystemName() const {
    switch (system) {
    case System::None: return {};
    case System::ButtonFace: return "ButtonFace";
    case System::WindowText: return "WindowText";
    case System::Menu: return "Menu";
    case System::ControlText: return "ControlText";
    }
    return {};
}

Control::Control(ControlKind kind, std::string name, int16_t index)
    : kind_(kind), name_(std::move(name)), index_(index) {
    if (kind == ControlKind::TextBox) back_ = kMenuColor;
}

// A negative index marks a control outside any array, whose key is the bare name; index 7 of
// txtInfo gives "txtInfo(7)".
std::string Control::Key() const {
    return index_ >= 0 ? name_ + "(" + std::to_string(index_) + ")" : name_;
}

void Control::Design(int32_t leftTwips, int32_t topTwips, int32_t widthTwips, int32_t heightTwips) {
    // Whole-number division: each figure separately loses any part of a pixel.
    left_ = leftTwips / kTwipsPerPixel;
    top_ = topTwips / kTwipsPerPixel;
    width_ = widthTwips / kTwipsPerPixel;
    height_ = heightTwips / kTwipsPerPixel;
}

Control Control::CopyAs(int16_t index) const {
    Control copy(*this);
    copy.index_ = index;
    // The copy keeps the name and the other properties but takes neither picture nor sink, so its
    // changes go unreported until it gets a sink of its own.
    copy.picture_.Reset();
    copy.sink_ = nullptr;
    return copy;
}

char Control::AccessKey() const {
    for (size_t i = 0; i + 1 < caption_.size(); ++i) {
        if (caption_[i] == '&') {
            // A doubled & is a literal ampersand and both are skipped: "Save && &Exit" gives 'E'.
            // An & at the very end names no key.
            if (caption_[i + 1] == '&') { ++i; continue; }
            return caption_[i + 1];
        }
    }
    return 0;
}

void Control::Changed(Prop p) {
    // Without a sink the new value is still kept.
    if (sink_) sink_->ControlChanged(*this, p);
}

// These setters do not compare with the old value, so setting the same one again is reported too.
void Control::SetLeft(int32_t v) { left_ = v; Changed(Prop::Left); }
void Control::SetTop(int32_t v) { top_ = v; Changed(Prop::Top); }
void Control::SetWidth(int32_t v) { width_ = v; Changed(Prop::Width); }
void Control::SetHeight(int32_t v) { height_ = v; Changed(Prop::Height); }
void Control::SetCaption(std::string v) { caption_ = std::move(v); Changed(Prop::Caption); }
void Control::SetText(std::string v) { text_ = std::move(v); Changed(Prop::Text); }
void Control::SetForeColor(Color c) { fore_ = c; Changed(Prop::ForeColor); }
void Control::SetBackColor(Color c) { back_ = c; Changed(Prop::BackColor); }
void Control::SetEnabled(bool v) { enabled_ = v; Changed(Prop::Enabled); }
void Control::SetVisible(bool v) { visible_ = v; Changed(Prop::Visible); }
void Control::SetTag(std::string v) { tag_ = std::move(v); Changed(Prop::Tag); }
void Control::SetPicture(PicturePtr picture) { picture_ = std::move(picture); Changed(Prop::Picture); }

}  // namespace brevik
