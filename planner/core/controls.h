// The window's controls as plain property holders.
//
// Every control and menu item of the planner window is a Control. Setting a
// property tells the window (its ControlSink), which runs the control's change
// handler where it has one (the cost label's caption, the bound boxes' text)
// and passes the change on to whoever shows the window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <com/com.h>
#include <omblet/omblet.h>

namespace brevik {

// A colour: an (r, g, b) triple or one of the system's colours by name.
struct Color {
    enum class System : uint8_t { None, ButtonFace, WindowText, Menu, ControlText };

    System system = System::None;
    uint8_t r = 0, g = 0, b = 0;

    static constexpr Color Rgb(uint8_t r, uint8_t g, uint8_t b) { return Color{System::None, r, g, b}; }
    static constexpr Color Sys(System s) { return Color{s, 0, 0, 0}; }
    bool IsSystem() const { return system != System::None; }
    // "ButtonFace", "WindowText", "Menu", "ControlText"; empty for a triple.
    std::string_view SystemName() const;
    bool operator==(const Color&) const = default;
};

inline constexpr Color kGreen = Color::Rgb(0, 128, 0);
inline constexpr Color kRed = Color::Rgb(255, 0, 0);
inline constexpr Color kBlack = Color::Rgb(0, 0, 0);
inline constexpr Color kBlue = Color::Rgb(0, 0, 255);
inline constexpr Color kEraseColor = Color::Rgb(216, 204, 200);
inline constexpr Color kButtonFace = Color::Sys(Color::System::ButtonFace);
inline constexpr Color kWindowText = Color::Sys(Color::System::WindowText);
inline constexpr Color kMenuColor = Color::Sys(Color::System::Menu);
inline constexpr Color kControlText = Color::Sys(Color::System::ControlText);

enum class ControlKind : uint8_t { Form, Label, Button, TextBox, Shape, Line, DataControl, FileDialog, Menu };

enum class Prop : uint8_t {
    Caption, Text, ForeColor, BackColor, Enabled, Visible, Left, Top, Width, Height, Tag, Picture,
};

using PicturePtr = com::ComPtr<omblet::IPicture>;

class Control;

class ControlSink {
public:
    virtual void ControlChanged(Control& control, Prop prop) = 0;

protected:
    ~ControlSink() = default;
};

inline constexpr int32_t kTwipsPerPixel = 15;

class Control {
public:
    Control() = default;
    Control(ControlKind kind, std::string name, int16_t index = -1);

    // Identity: "lblInfo", or "cmdSkill(3)" for an element of a control array.
    ControlKind Kind() const { return kind_; }
    const std::string& Name() const { return name_; }
    int16_t Index() const { return index_; }
    bool IsArrayElement() const { return index_ >= 0; }
    std::string Key() const;

    // Geometry in pixels of the client area, the window's drawing scale.
    // Designed positions are given in twips and kept exactly (all are multiples of 15).
    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t LeftTwips() const { return left_ * kTwipsPerPixel; }
    int32_t TopTwips() const { return top_ * kTwipsPerPixel; }
    int32_t WidthTwips() const { return width_ * kTwipsPerPixel; }
    int32_t HeightTwips() const { return height_ * kTwipsPerPixel; }
    void SetLeft(int32_t v);
    void SetTop(int32_t v);
    void SetWidth(int32_t v);
    void SetHeight(int32_t v);

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string v);
    const std::string& Text() const { return text_; }
    void SetText(std::string v);
    Color ForeColor() const { return fore_; }
    void SetForeColor(Color c);
    Color BackColor() const { return back_; }
    void SetBackColor(Color c);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string v);
    omblet::IPicture* Picture() const { return picture_.Get(); }
    void SetPicture(PicturePtr picture);

    // Designed properties that the code never changes.
    std::string toolTip;
    std::string shortcut;          // "Ctrl+O", "F1", ...
    bool graphical = false;        // a button that shows its back colour
    bool tabStop = true;
    bool bold = false;
    bool centred = false;
    bool multiLine = false;
    bool wordWrap = false;
    bool locked = false;           // display only
    int32_t borderWidth = 1;       // shapes and lines
    std::string parentMenu;        // the menu item this one belongs to; empty for a top-level menu
    bool separator = false;        // a menu separator ("-")
    // A line runs from (Left, Top) to (Left + Width, Top + Height).

    // The access key marked by "&" in the caption (0 when none).
    char AccessKey() const;

    void Bind(ControlSink* sink) { sink_ = sink; }

    // A new element of the same control array: the designed properties of this
    // one, its own index, no picture, not yet bound to a window.
    Control CopyAs(int16_t index) const;

    // Placing the control at its designed place, in twips.
    void Design(int32_t leftTwips, int32_t topTwips, int32_t widthTwips, int32_t heightTwips);

private:
    void Changed(Prop p);

    ControlKind kind_ = ControlKind::Label;
    std::string name_;
    int16_t index_ = -1;
    int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::string caption_, text_, tag_;
    Color fore_ = kControlText;
    Color back_ = kButtonFace;
    bool enabled_ = true;
    bool visible_ = true;
    PicturePtr picture_;
    ControlSink* sink_ = nullptr;
};

}  // namespace brevik
