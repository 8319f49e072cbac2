// The planner window: all of its state, its controls and its handlers.
//
// The window is a model with no Qt in it. Its handlers and procedures carry the
// names of the window's design (cmdSkill_Click, ShowTree, CurTree, ...), so that
// the code can be read against that design. The members are spread over several
// source files by concern:
//   planner_window.cpp  controls, change notifications, record moves, drawing, boxes
//   lifecycle.cpp       start-up, resize, unload, reload, About and Credits
//   database.cpp        XP-tree maps and maximum levels
//   character_file.cpp  the 207-line character file (free-standing)
//   saving.cpp          Save, Save As, Exit and the save-changes prompt
//   skill_panel.cpp     panel reset, cost colouring, prerequisite names
//   level_marks.cpp     level marks and prerequisite lines
//   bonus.cpp           bonus levels and their propagation
//   tree_layout.cpp     ShowTree and ClearTree
//   new_character.cpp   New Human/Lugian/Tumerok, names, specialisation captions
//   tree_menus.cpp      the ten tree menus
//   selection.cpp       skill selection and the cheaper-prerequisite advice
//   training.cpp        Train and Untrain
//   level_steps.cpp     the eight skill-level buttons
//   char_level.cpp      character level and XP
//   opening.cpp         Open
//   printing.cpp        the textual summary and Print Screen
//   update.cpp          the online database update and the web pages
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"
#include "controls.h"
#include "number_format.h"
#include "platform.h"
#include "table.h"

namespace brevik {

inline constexpr const char* kProgramTitle = "Zeth Brevik";
inline constexpr const char* kSettingsApp = "ZethBrevik";
// The client area under the menu bar, in pixels (7335 by 9240 twips).
inline constexpr int32_t kClientWidth = 489;
inline constexpr int32_t kClientHeight = 616;

struct TrainedSkill {
    int16_t SkillID = 0;
    int16_t SkillLevel = 0;
    int32_t XPSpent = 0;
    int16_t Dependents = 0;
    int16_t Bonus = 0;
    bool operator==(const TrainedSkill&) const = default;
};

inline constexpr int kSlotCount = 50;

struct Player {
    std::string CharName;
    int16_t Level = 0;
    int16_t CreditsSpent = 0;
    int32_t TotalXP = 0;
    std::array<TrainedSkill, kSlotCount> TrainedSkills{};
    int32_t AvailXP = 0;
    bool operator==(const Player&) const = default;
};

// A control array indexed by meaning: cmdSkill(3), txtInfo(7).
class ControlArray {
public:
    ControlArray() = default;
    ControlArray(ControlKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

    // The element; an element that is not loaded is a programming error.
    Control& operator()(int16_t index);
    const Control& operator()(int16_t index) const;
    bool IsLoaded(int16_t index) const { return elements_.count(index) != 0; }

    // A designed element.
    Control& Add(int16_t index);
    // An element loaded at run time as a copy of element 0 (the template), and
    // unloaded again; its picture goes with it.
    Control& Load(int16_t index);
    void Unload(int16_t index);

    const std::string& Name() const { return name_; }
    // Loaded elements in index order.
    std::vector<Control*> Elements() const;

private:
    ControlKind kind_ = ControlKind::Button;
    std::string name_;
    std::map<int16_t, std::unique_ptr<Control>> elements_;
};

// Whoever shows the window: told of every change, load and unload of a control.
class WindowView {
public:
    virtual void ControlChanged(const Control& control, Prop prop) = 0;
    virtual void ControlLoaded(const Control& control) = 0;
    virtual void ControlUnloading(const Control& control) = 0;

protected:
    ~WindowView() = default;
};

// Window-level variables, reset as a whole when the window loads again.
struct WindowState {
    std::string AppVersion;
    std::string DBVersion;
    bool Restarting = false;
    bool Saved = false;
    std::string FileName;
    std::string Race;
    std::string NewRace;
    bool Loading = false;
    int16_t TreeFirst = 0;
    int16_t TreeLast = 0;
    int16_t SkillCount = 0;
    std::vector<std::string> SkillNames;
    int16_t CurTree = 0;
    int16_t CurSkillID = 0;
    int16_t CurButton = 0;
    int16_t CurSlot = 0;
    brevik::Player Player;
    com::ComPtr<omblet::_ZethTamsel> PicLib;
    std::array<int16_t, 21> MaxLevelByXPTree{};

    // The window's drawing state: current position and fore colour.
    int32_t CurrentX = 0;
    int32_t CurrentY = 0;
    Color ForeColor = kControlText;
};

// The controls as designed; rebuilt as a whole when the window loads again.
struct WindowControls {
    WindowControls();

    Control frmBV{ControlKind::Form, "frmBV"};

    ControlArray cmdSkill{ControlKind::Button, "cmdSkill"};
    Control shpSelect{ControlKind::Shape, "shpSelect"};
    Control lblInfo{ControlKind::Label, "lblInfo"};
    Control lblLevel{ControlKind::Label, "lblLevel"};
    ControlArray cmdLvlPM{ControlKind::Button, "cmdLvlPM"};
    Control lblTotalXP{ControlKind::Label, "lblTotalXP"};
    Control lblCreditNum{ControlKind::Label, "lblCreditNum"};
    Control cmdSetLvl{ControlKind::Button, "cmdSetLvl"};
    Control cmdSetXP{ControlKind::Button, "cmdSetXP"};
    Control lblSkillLevel{ControlKind::Label, "lblSkillLevel"};
    Control lblAvailXP{ControlKind::Label, "lblAvailXP"};
    Control lblXPtoRaise{ControlKind::Label, "lblXPtoRaise"};
    Control lblXPtoUntrain{ControlKind::Label, "lblXPtoUntrain"};
    ControlArray cmdSkillPM{ControlKind::Button, "cmdSkillPM"};
    Control cmdTrain{ControlKind::Button, "cmdTrain"};
    Control cmdUntrain{ControlKind::Button, "cmdUntrain"};
    Control lblSkillInfo{ControlKind::Label, "lblSkillInfo"};
    Control lblSkill{ControlKind::Label, "lblSkill"};
    Control lblRace{ControlKind::Label, "lblRace"};
    Control lblSpecialty{ControlKind::Label, "lblSpecialty"};
    Control lblMinLvl{ControlKind::Label, "lblMinLvl"};
    Control lblCredits{ControlKind::Label, "lblCredits"};
    Control lblReq{ControlKind::Label, "lblReq"};
    Control lblXPTree{ControlKind::Label, "lblXPTree"};
    Control lblDescript{ControlKind::Label, "lblDescript"};
    ControlArray txtInfo{ControlKind::TextBox, "txtInfo"};
    ControlArray txtPrereq{ControlKind::TextBox, "txtPrereq"};
    Control dbSkills{ControlKind::DataControl, "dbSkills"};
    Control dbXP{ControlKind::DataControl, "dbXP"};
    Control cdb1{ControlKind::FileDialog, "cdb1"};
    Control Line2{ControlKind::Line, "Line2"};
    Control Line4{ControlKind::Line, "Line4"};
    Control Line5{ControlKind::Line, "Line5"};
    Control Line3{ControlKind::Line, "Line3"};

    Control mnuFile{ControlKind::Menu, "mnuFile"};
    Control mnuHuman{ControlKind::Menu, "mnuHuman"};
    Control mnuLugian{ControlKind::Menu, "mnuLugian"};
    Control mnuTumerok{ControlKind::Menu, "mnuTumerok"};
    Control mnuFileSep0{ControlKind::Menu, "mnuFileSep0"};
    Control mnuSetCharName{ControlKind::Menu, "mnuSetCharName"};
    Control mnuFileSep3{ControlKind::Menu, "mnuFileSep3"};
    Control mnuOpen{ControlKind::Menu, "mnuOpen"};
    Control mnuSave{ControlKind::Menu, "mnuSave"};
    Control mnuSaveAs{ControlKind::Menu, "mnuSaveAs"};
    Control mnuFileSep1{ControlKind::Menu, "mnuFileSep1"};
    Control mnuPrint{ControlKind::Menu, "mnuPrint"};
    Control mnuPrintScreen{ControlKind::Menu, "mnuPrintScreen"};
    Control mnuPrintTxtSumm{ControlKind::Menu, "mnuPrintTxtSumm"};
    Control mnuFileSep2{ControlKind::Menu, "mnuFileSep2"};
    Control mnuExit{ControlKind::Menu, "mnuExit"};
    Control mnuMelee{ControlKind::Menu, "mnuMelee"};
    Control mnuMeleeBase{ControlKind::Menu, "mnuMeleeBase"};
    Control mnuMeleeSpec1{ControlKind::Menu, "mnuMeleeSpec1"};
    Control mnuMeleeSpec2{ControlKind::Menu, "mnuMeleeSpec2"};
    Control mnuMissile{ControlKind::Menu, "mnuMissile"};
    Control mnuMissileBase{ControlKind::Menu, "mnuMissileBase"};
    Control mnuMissileSpec1{ControlKind::Menu, "mnuMissileSpec1"};
    Control mnuMissileSpec2{ControlKind::Menu, "mnuMissileSpec2"};
    Control mnuMagic{ControlKind::Menu, "mnuMagic"};
    Control mnuMagicBase{ControlKind::Menu, "mnuMagicBase"};
    Control mnuMagicSpec1{ControlKind::Menu, "mnuMagicSpec1"};
    Control mnuMagicSpec2{ControlKind::Menu, "mnuMagicSpec2"};
    Control mnuSpecial{ControlKind::Menu, "mnuSpecial"};
    Control mnuHelp{ControlKind::Menu, "mnuHelp"};
    Control mnuAbout{ControlKind::Menu, "mnuAbout"};
    Control mnuCredits{ControlKind::Menu, "mnuCredits"};
    Control mnuHelpSep1{ControlKind::Menu, "mnuHelpSep1"};
    Control mnuCheckForUpdates{ControlKind::Menu, "mnuCheckForUpdates"};
    Control mnuDLMostRecentDB{ControlKind::Menu, "mnuDLMostRecentDB"};
    Control mnuHelpSep2{ControlKind::Menu, "mnuHelpSep2"};
    Control mnuDonate{ControlKind::Menu, "mnuDonate"};
    Control mnuVisitOurWebsite{ControlKind::Menu, "mnuVisitOurWebsite"};

    // Every control but the menus and the array elements loaded at run time, in design order.
    std::vector<Control*> DesignedControls();
    // The menu bar: every menu item in order, separators included.
    std::vector<Control*> MenuItems();
    // Every control and menu item, loaded array elements included.
    std::vector<Control*> AllControls();
};

class PlannerWindow : public WindowState, public WindowControls, private ControlSink {
public:
    PlannerWindow(Platform& platform, Canvas& canvas, DatabaseOpener openDatabase);
    ~PlannerWindow();
    PlannerWindow(const PlannerWindow&) = delete;
    PlannerWindow& operator=(const PlannerWindow&) = delete;

    void SetView(WindowView* view) { view_ = view; }

    // Program start: Form_Load, then the database opens as the window is first
    // shown. False when the program has ended instead (the reason was shown).
    bool Start();
    bool Ended() const { return ended_; }
    int ExitStatus() const { return exitStatus_; }

    // Runs a handler for the view or a test; a failure inside it is reported in a
    // box and the program goes on.
    void Run(const std::function<void()>& handler);

    // ----- life cycle
    void Form_Load();
    void ApplyDownloadedDB();
    void Form_Resize();
    void Form_Unload(int16_t& Cancel);
    void mnuAbout_Click();
    void mnuCredits_Click();
    // Unloads the window and loads it again as at start (after a database download).
    void ReloadWindow();

    // ----- database
    int16_t XPTreeForColumn(int16_t Column);
    int16_t ColumnForXPTree(int32_t XPTree);
    int16_t ColumnForShownXPTree();
    int16_t MaxLevelForXPTree(int32_t XPTree);
    void ComputeMaxLevels();

    // ----- character file and saving
    void mnuSave_Click();
    void mnuSaveAs_Click();
    void mnuExit_Click();
    // The save-changes prompt (only asked while Saved is False): Yes saves and
    // answers true, No answers true, Cancel answers false.
    bool AskToSaveChanges();

    // ----- skill panel
    void ResetSkillInfo();
    void lblXPtoRaise_Change();
    int32_t GetCaptionNumber(const std::string& LabelText);
    void txtInfo_Change(int16_t Index);

    // ----- level marks and prerequisite lines
    void PrintSkillLvl(Control& Button, int16_t OldLevel, int16_t NewLevel);
    void DrawPrereqLine(int16_t Prereq);

    // ----- bonus levels
    int16_t RecalcBonus(int16_t Slot);
    void PropagateBonus(int16_t PrereqID, int16_t Delta);

    // ----- tree layout
    void ShowTree(int16_t First1, int16_t Last1, int16_t First2, int16_t Last2);
    void ClearTree();

    // ----- new character
    void mnuHuman_Click();
    void mnuLugian_Click();
    void mnuTumerok_Click();
    void SetHumanSpecs();
    void SetLugianSpecs();
    void SetTumerokSpecs();
    bool NewCharacter();
    void mnuSetCharName_Click();
    void EnableCharLevelButtons();
    void EnableTrees(bool Flag);

    // ----- tree menus
    void mnuMagicBase_Click();
    void mnuMagicSpec1_Click();
    void mnuMagicSpec2_Click();
    void mnuMeleeBase_Click();
    void mnuMeleeSpec1_Click();
    void mnuMeleeSpec2_Click();
    void mnuMissileBase_Click();
    void mnuMissileSpec1_Click();
    void mnuMissileSpec2_Click();
    void mnuSpecial_Click();

    // ----- selection and advice
    void cmdSkill_Click(int16_t& Index);
    void SetRaiseButtonsColor(Color colour);
    void EnableSkillLevelButtons(bool flag);

    // ----- training
    void cmdTrain_Click();
    void cmdUntrain_Click();

    // ----- skill level steps
    void cmdSkillPM_Click(int16_t Index);
    int16_t AskCustomLevels(const std::string& Verb);

    // ----- character level and XP
    void cmdLvlPM_Click(int16_t Index);
    void cmdSetLvl_Click();
    void cmdSetXP_Click();
    void ApplyLevel();

    // ----- opening
    void mnuOpen_Click();

    // ----- printing
    void mnuPrintScreen_Click();
    void mnuPrintTxtSumm_Click();
    std::string GetSkillField(int16_t SkillID, int16_t FieldNo);

    // ----- online update and web pages
    void mnuCheckForUpdates_Click();
    void mnuDLMostRecentDB_Click();
    void mnuDonate_Click();
    void mnuVisitOurWebsite_Click();
    // The address of a page of the maker's site ("index.php"), on the host of the
    // setting Web/Host; the printed summary's footer shows the home page's.
    std::string WebAddress(const std::string& page);

    // ----- record sets
    // Moves the "Skills" record set; the bound boxes follow, each changed one
    // running txtInfo_Change nested in the move. False (and no move) outside the set.
    bool MoveSkills(int32_t position);
    int32_t SkillsPosition() const;
    const Value& SkillField(int32_t ordinal) const;
    // The "XPTrees" figure at row r, column c (moves that record set to row r);
    // empty outside the table.
    Value XPFigure(int32_t row, int32_t column);
    void MoveLastBoth();
    bool HasDatabase() const { return skills_ && xptrees_; }
    RecordSet* SkillsRecordSet() { return skills_.get(); }
    RecordSet* XPTreesRecordSet() { return xptrees_.get(); }

    // ----- drawing (the window keeps position and colour)
    void SetDrawPosition(int32_t x, int32_t y);
    void SetDrawColor(Color c);
    void PrintLine(const std::string& text);
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void ClearDrawing();

    // ----- boxes; a box given no title shows the program's title
    MsgAnswer MsgBox(const std::string& text, MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None,
                     const std::string& title = {}, int defaultButton = 1);
    std::string InputBox(const std::string& prompt, const std::string& title = {}, const std::string& defaultText = {});

    // The program folder and a file in it.
    std::string ProgramFolder();
    std::string ProgramFile(const std::string& name);

    // Ends the program: no handler runs after it. Callers return at once.
    void EndProgram(int status = 0);

    Platform& platform() { return platform_; }
    Canvas& canvas() { return canvas_; }

    // Loads and unloads elements of a control array at run time, telling the view.
    Control& LoadControl(ControlArray& array, int16_t index);
    void UnloadControl(ControlArray& array, int16_t index);

private:
    void ControlChanged(Control& control, Prop prop) override;
    void BindControls();
    bool OpenDatabase();
    void RefreshBoundBoxes();

    Platform& platform_;
    Canvas& canvas_;
    DatabaseOpener openDatabase_;
    WindowView* view_ = nullptr;
    std::unique_ptr<RecordSet> skills_;
    std::unique_ptr<RecordSet> xptrees_;
    bool ended_ = false;
    int exitStatus_ = 0;
    int resizeDepth_ = 0;
    bool deferBoundChanges_ = false;
};

}  // namespace brevik
