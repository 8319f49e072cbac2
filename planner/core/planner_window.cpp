/*
 * Implements the window's shared machinery: control arrays, the designed layout, change
 * notifications, the two record sets, drawing state and message boxes. The base class
 * WindowControls builds every designed control first, and PlannerWindow then binds them to itself,
 * so later changes arrive in ControlChanged, which tells the view and runs the dependent handlers.
 * A move in the skills record set copies fields 2 to 10 into the txtInfo boxes of the same index,
 * which feeds that same notification path. Controls loaded at run time need LoadControl and
 * UnloadControl, since the plain array calls neither bind a control nor tell the view.
 */
#include "planner_window.h"

#include <exception>
#include <stdexcept>

namespace brevik {

// ---------------------------------------------------------------- control arrays

Control& ControlArray::operator()(int16_t index) {
    // Looks up with find, because indexing the map would insert an empty slot that IsLoaded would
    // then count as loaded.
    auto it = elements_.find(index);
    if (it == elements_.end()) {
        throw std::out_of_range("control array element " + name_ + "(" + std::to_string(index) + ") is not loaded");
    }
    return *it->second;
}

const Control& ControlArray::operator()(int16_t index) const {
    // Shares the lookup above. Casting const away changes nothing, since that lookup either
    // returns an existing element or throws.
    return const_cast<ControlArray&>(*this)(index);
}

Control& ControlArray::Add(int16_t index) {
    // Adding an index twice replaces the earlier control and destroys it, so references to the old
    // one must not be kept.
    auto& slot = elements_[index];
    slot = std::make_unique<Control>(kind_, name_, index);
    return *slot;
}

Control& ControlArray::Load(int16_t index) {
    if (IsLoaded(index)) throw std::logic_error("control array element " + name_ + "(" + std::to_string(index) + ") is already loaded");
    // The right side of an assignment is evaluated first, so when element 0 is missing the lookup
    // throws before a slot for the new index exists. The copy takes whatever state the template
    // has at this moment.
    Control& added = *(elements_[index] = std::make_unique<Control>((*this)(0).CopyAs(index)));
    return added;
}

void ControlArray::Unload(int16_t index) {
    // Load copies element 0, so losing it would make every later Load fail.
    if (index == 0) throw std::logic_error("the template " + name_ + "(0) cannot be unloaded");
    // Erasing destroys the control, and pointers from Elements to it dangle afterwards. An index
    // that is not loaded is ignored.
    elements_.erase(index);
}

std::vector<Control*> ControlArray::Elements() const {
    // The pointers do not own the controls. The index order comes from the map's sorted keys.
    std::vector<Control*> out;
    out.reserve(elements_.size());
    for (const auto& [index, control] : elements_) out.push_back(control.get());
    return out;
}

// ---------------------------------------------------------------- the designed window

namespace {

// An item names its parent by control name, and an empty parent puts it on the menu bar. An item
// can be a parent itself: mnuPrint sits under mnuFile and holds mnuPrintScreen.
void Menu(Control& m, std::string caption, std::string parent, std::string shortcut = {}, bool enabled = true) {
    m.SetCaption(std::move(caption));
    m.parentMenu = std::move(parent);
    m.shortcut = std::move(shortcut);
    m.SetEnabled(enabled);
}

void Separator(Control& m, std::string parent) {
    Menu(m, "-", std::move(parent));
    m.separator = true;
}

// Sets the standard colours, so a label with a colour of its own must get it after this call.
void LabelAt(Control& c, int32_t l, int32_t t, int32_t w, int32_t h, std::string caption, std::string tip = {}) {
    c.Design(l, t, w, h);
    c.SetCaption(std::move(caption));
    c.toolTip = std::move(tip);
    c.SetBackColor(kButtonFace);
    c.SetForeColor(kControlText);
}

void ButtonAt(Control& c, int32_t l, int32_t t, int32_t w, int32_t h, std::string caption, bool graphical = false) {
    c.Design(l, t, w, h);
    c.SetCaption(std::move(caption));
    // Designed buttons start disabled and stay so until other code enables them.
    c.SetEnabled(false);
    c.graphical = graphical;
    c.SetBackColor(kButtonFace);
    c.SetForeColor(kControlText);
}

void TextBoxAt(Control& c, int32_t l, int32_t t, int32_t w, int32_t h) {
    c.Design(l, t, w, h);
    c.SetBackColor(kMenuColor);
    c.SetForeColor(kWindowText);
    // Locked and left out of the tab order: these boxes only display text that the program puts
    // there.
    c.locked = true;
    c.tabStop = false;
}

void LineAt(Control& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // A line is stored as a corner and an extent, not as two end points. Line2, from (5040, 120)
    // to (5040, 9225), becomes left 5040, top 120, width 0, height 9105.
    c.Design(x1, y1, x2 - x1, y2 - y1);
    c.borderWidth = 3;
    c.SetForeColor(kWindowText);
}

}  // namespace

WindowControls::WindowControls() {
    frmBV.SetCaption("Brevik");
    // Positions and sizes here are in twips, 15 to the pixel: the outer width 7455 is 497 pixels,
    // against a client width of 489.
    frmBV.Design(0, 0, 7455, 9930);   // the outer size; the client area is kClientWidth x kClientHeight
    frmBV.SetBackColor(kButtonFace);

    // The template for the skill buttons stays hidden, and Load copies it for each button made at
    // run time. It is not made with ButtonAt, so it is not disabled here as the other buttons are.
    Control& tmpl = cmdSkill.Add(0);
    tmpl.Design(1320, 1080, 600, 795);
    tmpl.graphical = true;
    tmpl.tabStop = false;
    tmpl.SetVisible(false);
    tmpl.SetBackColor(kButtonFace);

    // The frame starts 45 twips (3 pixels) left of and above the template button and is 75 twips
    // wider and higher, so it reaches 30 twips past the right and bottom edges.
    shpSelect.Design(1275, 1035, 675, 870);
    shpSelect.SetForeColor(Color::Rgb(0, 192, 192));   // the frame's border colour
    shpSelect.borderWidth = 3;
    shpSelect.SetVisible(false);

    LabelAt(lblInfo, 120, 8670, 4815, 570, "Go to the File menu to create a new character or open an old one");
    // Must follow LabelAt, which has just set the standard text colour.
    lblInfo.SetForeColor(kRed);
    lblInfo.wordWrap = true;
    LabelAt(lblLevel, 5160, 120, 840, 255, "Level: 1", "Player's Level");
    ButtonAt(cmdLvlPM.Add(0), 5955, 120, 390, 210, "+1");
    ButtonAt(cmdLvlPM.Add(1), 6330, 120, 390, 210, "+5");
    ButtonAt(cmdLvlPM.Add(2), 6705, 120, 390, 210, "+10");
    LabelAt(lblTotalXP, 5160, 360, 2175, 255, "Total XP: 0", "Total amount of XP (Spent + Unspent)");
    LabelAt(lblCreditNum, 5160, 600, 2175, 255, "Credits: 0 / 0 / 0", "Credits Available / Spent / Total");
    ButtonAt(cmdSetLvl, 5160, 840, 975, 255, "Set Level");
    ButtonAt(cmdSetXP, 6120, 840, 975, 255, "Set XP");
    LabelAt(lblSkillLevel, 5160, 1320, 2175, 255, "Skill Level: 0");
    LabelAt(lblAvailXP, 5160, 1560, 2175, 255, "Avail XP: 0");
    LabelAt(lblXPtoRaise, 5160, 1800, 2175, 255, "XP to Raise: 0");
    LabelAt(lblXPtoUntrain, 5160, 2040, 2175, 255, "XP to Untrain: 0");
    ButtonAt(cmdSkillPM.Add(0), 5160, 2280, 375, 255, "+&1", true);
    ButtonAt(cmdSkillPM.Add(1), 5520, 2280, 375, 255, "+&5", true);
    ButtonAt(cmdSkillPM.Add(2), 5880, 2280, 390, 255, "+1&0", true);
    ButtonAt(cmdSkillPM.Add(3), 6255, 2280, 855, 255, "+Custom", true);
    ButtonAt(cmdSkillPM.Add(4), 5160, 2550, 375, 255, "&-1", true);
    ButtonAt(cmdSkillPM.Add(5), 5520, 2550, 375, 255, "-5", true);
    ButtonAt(cmdSkillPM.Add(6), 5880, 2550, 390, 255, "-10", true);
    ButtonAt(cmdSkillPM.Add(7), 6255, 2550, 855, 255, "-Custom", true);
    ButtonAt(cmdTrain, 5160, 2820, 975, 255, "&Train");
    ButtonAt(cmdUntrain, 6120, 2820, 990, 255, "&Untrain");
    LabelAt(lblSkillInfo, 5160, 3360, 1935, 255, "Skill Information");
    lblSkillInfo.centred = true;
    lblSkillInfo.bold = true;
    LabelAt(lblSkill, 5160, 3720, 615, 255, "Skill:");
    // The txtInfo indexes are the field ordinals of the skills record set: RefreshBoundBoxes
    // writes field i into txtInfo(i) for 2 to 10. Each of those indexes must exist, or the lookup
    // there throws.
    TextBoxAt(txtInfo.Add(2), 5520, 3720, 1815, 255);
    LabelAt(lblRace, 5160, 4080, 615, 255, "Race:");
    TextBoxAt(txtInfo.Add(3), 5640, 4080, 1695, 255);
    LabelAt(lblSpecialty, 5160, 4440, 855, 255, "Specialty:");
    TextBoxAt(txtInfo.Add(4), 6000, 4440, 1215, 255);
    LabelAt(lblMinLvl, 5160, 4800, 615, 255, "Min Lvl:");
    TextBoxAt(txtInfo.Add(5), 5760, 4800, 1575, 255);
    LabelAt(lblCredits, 5160, 5160, 615, 180, "Credits:");
    TextBoxAt(txtInfo.Add(6), 5760, 5160, 1575, 255);
    LabelAt(lblReq, 5160, 5520, 615, 255, "Prereqs:");
    TextBoxAt(txtPrereq.Add(0), 5760, 5520, 1575, 255);
    TextBoxAt(txtPrereq.Add(1), 5760, 5760, 1575, 255);
    // Boxes 7 and 8 lie on the same spots as txtPrereq(0) and txtPrereq(1) and are hidden. They
    // still receive their fields and report changes, so handlers can work from them.
    TextBoxAt(txtInfo.Add(7), 5760, 5520, 1575, 285);
    txtInfo(7).SetVisible(false);
    TextBoxAt(txtInfo.Add(8), 5760, 5760, 1575, 285);
    txtInfo(8).SetVisible(false);
    LabelAt(lblXPTree, 5160, 6120, 735, 255, "XP Tree:");
    TextBoxAt(txtInfo.Add(9), 5880, 6120, 1335, 255);
    LabelAt(lblDescript, 5160, 6480, 855, 255, "Description:");
    TextBoxAt(txtInfo.Add(10), 5160, 6720, 2175, 2535);
    txtInfo(10).multiLine = true;
    txtInfo(10).wordWrap = true;
    dbSkills.Design(5160, 8280, 2340, 345);
    dbSkills.SetVisible(false);
    dbSkills.SetCaption("Skills");   // its record source
    dbXP.Design(5160, 8640, 2340, 345);
    dbXP.SetVisible(false);
    dbXP.SetCaption("XPTrees");
    cdb1.Design(3480, 4200, 0, 0);
    cdb1.SetVisible(false);
    LineAt(Line2, 5040, 120, 5040, 9225);
    LineAt(Line4, 120, 8670, 5040, 8670);
    LineAt(Line5, 5040, 1200, 7080, 1200);
    LineAt(Line3, 5040, 3240, 7080, 3240);

    Menu(mnuFile, "&File", "");
    Menu(mnuHuman, "New &Human", "mnuFile");
    Menu(mnuLugian, "New &Lugian", "mnuFile");
    Menu(mnuTumerok, "New &Tumerok", "mnuFile");
    Separator(mnuFileSep0, "mnuFile");
    Menu(mnuSetCharName, "Set &Char Name", "mnuFile", {}, false);
    Separator(mnuFileSep3, "mnuFile");
    Menu(mnuOpen, "&Open", "mnuFile", "Ctrl+O");
    Menu(mnuSave, "&Save", "mnuFile", "Ctrl+S");
    Menu(mnuSaveAs, "Save &As", "mnuFile");
    Separator(mnuFileSep1, "mnuFile");
    Menu(mnuPrint, "&Print", "mnuFile");
    Menu(mnuPrintScreen, "&Screen", "mnuPrint");
    Menu(mnuPrintTxtSumm, "&Textual Summary", "mnuPrint");
    Separator(mnuFileSep2, "mnuFile");
    Menu(mnuExit, "E&xit", "mnuFile");
    // The skill menus on the bar start disabled, while the items under Melee, Missile and Magic
    // are themselves enabled. Enabling the top item is therefore enough to open up its branch.
    Menu(mnuMelee, "Melee", "", {}, false);
    Menu(mnuMeleeBase, "&Base", "mnuMelee", "F1");
    Menu(mnuMeleeSpec1, "Spec1", "mnuMelee", "F2");
    Menu(mnuMeleeSpec2, "Spec2", "mnuMelee", "F3");
    Menu(mnuMissile, "Missile", "", {}, false);
    Menu(mnuMissileBase, "Base", "mnuMissile", "F4");
    Menu(mnuMissileSpec1, "Spec1", "mnuMissile", "F5");
    Menu(mnuMissileSpec2, "Spec2", "mnuMissile", "F6");
    Menu(mnuMagic, "Magic", "", {}, false);
    Menu(mnuMagicBase, "&Base", "mnuMagic", "F7");
    Menu(mnuMagicSpec1, "Spec1", "mnuMagic", "F8");
    Menu(mnuMagicSpec2, "Spec2", "mnuMagic", "F9");
    // Has no items beneath it, so the bar entry is itself the command.
    Menu(mnuSpecial, "&Special", "", {}, false);
    Menu(mnuHelp, "&Help", "");
    Menu(mnuAbout, "&About", "mnuHelp");
    Menu(mnuCredits, "&Credits", "mnuHelp");
    Separator(mnuHelpSep1, "mnuHelp");
    Menu(mnuCheckForUpdates, "&Check for Updates", "mnuHelp");
    Menu(mnuDLMostRecentDB, "&Download Most Recent DB", "mnuHelp");
    Separator(mnuHelpSep2, "mnuHelp");
    Menu(mnuDonate, "&Donate", "mnuHelp");
    Menu(mnuVisitOurWebsite, "&Visit Our Website", "mnuHelp");
}

std::vector<Control*> WindowControls::DesignedControls() {
    // Looking up an array element that the constructor did not add throws, so this list and the
    // constructor must be changed together. Of cmdSkill only the template belongs here.
    return {&frmBV, &cmdSkill(0), &shpSelect, &lblInfo, &lblLevel, &cmdLvlPM(0), &cmdLvlPM(1), &cmdLvlPM(2),
            &lblTotalXP, &lblCreditNum, &cmdSetLvl, &cmdSetXP, &lblSkillLevel, &lblAvailXP, &lblXPtoRaise,
            &lblXPtoUntrain, &cmdSkillPM(0), &cmdSkillPM(1), &cmdSkillPM(2), &cmdSkillPM(3), &cmdSkillPM(4),
            &cmdSkillPM(5), &cmdSkillPM(6), &cmdSkillPM(7), &cmdTrain, &cmdUntrain, &lblSkillInfo, &lblSkill,
            &txtInfo(2), &lblRace, &txtInfo(3), &lblSpecialty, &txtInfo(4), &lblMinLvl, &txtInfo(5), &lblCredits,
            &txtInfo(6), &lblReq, &txtPrereq(0), &txtPrereq(1), &txtInfo(7), &txtInfo(8), &lblXPTree, &txtInfo(9),
            &lblDescript, &txtInfo(10), &dbSkills, &dbXP, &cdb1, &Line2, &Line4, &Line5, &Line3};
}

std::vector<Control*> WindowControls::MenuItems() {
    // Each parent comes before its items, so a reader going through in order has met the parent
    // name already. A new menu item must be added here too, or it is never bound.
    return {&mnuFile, &mnuHuman, &mnuLugian, &mnuTumerok, &mnuFileSep0, &mnuSetCharName, &mnuFileSep3, &mnuOpen,
            &mnuSave, &mnuSaveAs, &mnuFileSep1, &mnuPrint, &mnuPrintScreen, &mnuPrintTxtSumm, &mnuFileSep2,
            &mnuExit, &mnuMelee, &mnuMeleeBase, &mnuMeleeSpec1, &mnuMeleeSpec2, &mnuMissile, &mnuMissileBase,
            &mnuMissileSpec1, &mnuMissileSpec2, &mnuMagic, &mnuMagicBase, &mnuMagicSpec1, &mnuMagicSpec2,
            &mnuSpecial, &mnuHelp, &mnuAbout, &mnuCredits, &mnuHelpSep1, &mnuCheckForUpdates, &mnuDLMostRecentDB,
            &mnuHelpSep2, &mnuDonate, &mnuVisitOurWebsite};
}

std::vector<Control*> WindowControls::AllControls() {
    std::vector<Control*> all = DesignedControls();
    for (Control* c : cmdSkill.Elements()) {
        // The template is already in the designed list, and without this test it would appear
        // twice.
        if (c->Index() != 0) all.push_back(c);
    }
    for (Control* m : MenuItems()) all.push_back(m);
    return all;
}

// ---------------------------------------------------------------- the window

PlannerWindow::PlannerWindow(Platform& platform, Canvas& canvas, DatabaseOpener openDatabase)
    : platform_(platform), canvas_(canvas), openDatabase_(std::move(openDatabase)) {
    // The base class has designed the controls by now, so the captions and colours set there cause
    // no notifications.
    BindControls();
}

PlannerWindow::~PlannerWindow() = default;

void PlannerWindow::BindControls() {
    // Covers only the controls that exist at this moment, which is why LoadControl binds each
    // later one itself.
    for (Control* c : AllControls()) c->Bind(this);
}

void PlannerWindow::ControlChanged(Control& control, Prop prop) {
    // While RefreshBoundBoxes is filling the boxes, their changes reach neither the view nor the
    // handler. It reports them itself once all are filled.
    if (deferBoundChanges_ && prop == Prop::Text && control.Name() == "txtInfo") return;
    // The view hears of a change before the handler runs, because a handler may change further
    // controls, and those notifications arrive nested inside this one.
    if (view_) view_->ControlChanged(control, prop);
    if (prop == Prop::Caption && &control == &lblXPtoRaise) {
        lblXPtoRaise_Change();
    } else if (prop == Prop::Text && control.Name() == "txtInfo") {
        txtInfo_Change(control.Index());
    }
}

Control& PlannerWindow::LoadControl(ControlArray& array, int16_t index) {
    Control& c = array.Load(index);
    // Bound before the view is told, so a change made from the view's callback is already
    // reported.
    c.Bind(this);
    if (view_) view_->ControlLoaded(c);
    return c;
}

void PlannerWindow::UnloadControl(ControlArray& array, int16_t index) {
    // The view is told while the control still exists, since Unload destroys it. For an index that
    // is not loaded the view hears nothing.
    if (view_ && array.IsLoaded(index)) view_->ControlUnloading(array(index));
    array.Unload(index);
}

void PlannerWindow::Run(const std::function<void()>& handler) {
    if (ended_) return;
    try {
        handler();
    } catch (const std::exception& e) {
        // Nothing a handler meets should get here; if it does, say so and keep running.
        if (!ended_) MsgBox(std::string("Unexpected error: ") + e.what(), MsgButtons::OK, MsgIcon::Critical);
    }
}

void PlannerWindow::EndProgram(int status) {
    if (ended_) return;
    // Set before the platform is called, so a nested call returns at once and the first status
    // stands.
    ended_ = true;
    exitStatus_ = status;
    platform_.EndProgram(status);
}

// ---------------------------------------------------------------- record sets

void PlannerWindow::RefreshBoundBoxes() {
    // Every box takes the new record's text first, then each changed box reports,
    // so a handler always reads the whole new record (Req1 and Req2 together).
    std::array<bool, 11> changed{};
    // Holds back the notifications that SetText would cause in the loop below.
    deferBoundChanges_ = true;
    for (int16_t i = 2; i <= 10; ++i) {
        // Without a record set, every box is emptied.
        std::string text = skills_ ? skills_->Field(i).ToDisplayText() : std::string();
        Control& box = txtInfo(i);
        if (box.Text() != text) {
            box.SetText(std::move(text));
            changed[static_cast<size_t>(i)] = true;
        }
    }
    // Must be cleared before the second loop, or ControlChanged would drop these reports as well.
    // If only field 7 differs in the new record, only txtInfo(7) reports, and its handler already
    // finds the new field 8 in place.
    deferBoundChanges_ = false;
    for (int16_t i = 2; i <= 10; ++i) {
        if (changed[static_cast<size_t>(i)]) ControlChanged(txtInfo(i), Prop::Text);
    }
}

bool PlannerWindow::MoveSkills(int32_t position) {
    // A refused position leaves the boxes untouched, so no change handler runs.
    if (!skills_ || !skills_->SetAbsolutePosition(position)) return false;
    RefreshBoundBoxes();
    return true;
}

// The 0 given without a record set is also the position OpenDatabase starts from, so use
// HasDatabase to tell the two apart.
int32_t PlannerWindow::SkillsPosition() const { return skills_ ? skills_->AbsolutePosition() : 0; }

const Value& PlannerWindow::SkillField(int32_t ordinal) const {
    // Static, because the function returns a reference that must outlive the call.
    static const Value empty;
    return skills_ ? skills_->Field(ordinal) : empty;
}

Value PlannerWindow::XPFigure(int32_t row, int32_t column) {
    // No box is bound to this record set, so moving it needs no refresh, unlike MoveSkills.
    if (!xptrees_ || !xptrees_->SetAbsolutePosition(row)) return {};
    return xptrees_->Field(column);
}

void PlannerWindow::MoveLastBoth() {
    if (skills_) {
        skills_->MoveLast();
        RefreshBoundBoxes();
    }
    if (xptrees_) xptrees_->MoveLast();
}

bool PlannerWindow::OpenDatabase() {
    const std::string path = ProgramFile("Data.mdb");
    OpenedDatabase db = openDatabase_ ? openDatabase_(path) : OpenedDatabase{{}, {}, "No database reader is set up."};
    // Both record sets are needed. They are taken over together or not at all, and on failure the
    // members keep what they held. Ending the program is left to the caller, who gets false.
    if (!db.skills || !db.xptrees) {
        MsgBox("Brevik cannot open its skills database.\n\n" + db.error + "\n\nThe program will now close.",
               MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    skills_ = std::move(db.skills);
    xptrees_ = std::move(db.xptrees);
    // The result is ignored and the boxes are refreshed anyway, so they also follow the new record
    // set when it refuses the position.
    skills_->SetAbsolutePosition(0);
    RefreshBoundBoxes();
    return true;
}

// ---------------------------------------------------------------- drawing

void PlannerWindow::SetDrawPosition(int32_t x, int32_t y) {
    CurrentX = x;
    CurrentY = y;
}

void PlannerWindow::SetDrawColor(Color c) { ForeColor = c; }

void PlannerWindow::PrintLine(const std::string& text) {
    canvas_.PrintText(CurrentX, CurrentY, ForeColor, text);
    // Continues at the left edge one text height lower: after printing at (200, 30) with a height
    // of 13, the position is (0, 43). Text in a second column needs SetDrawPosition before each
    // line.
    CurrentX = 0;
    CurrentY += canvas_.TextHeight();
}

void PlannerWindow::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    canvas_.DrawLine(x1, y1, x2, y2, ForeColor);
    // The end point becomes the current position, so a following PrintLine starts there.
    CurrentX = x2;
    CurrentY = y2;
}

void PlannerWindow::ClearDrawing() {
    // Resets the position but keeps the fore colour, which the next drawing inherits unless it
    // sets its own.
    canvas_.Clear();
    CurrentX = 0;
    CurrentY = 0;
}

// ---------------------------------------------------------------- boxes and files

MsgAnswer PlannerWindow::MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title,
                                int defaultButton) {
    MessageBoxRequest request{text, title.empty() ? kProgramTitle : title, buttons, icon, defaultButton};
    return platform_.MessageBox(request);
}

std::string PlannerWindow::InputBox(const std::string& prompt, const std::string& title,
                                    const std::string& defaultText) {
    return platform_.InputBox({prompt, title.empty() ? kProgramTitle : title, defaultText});
}

std::string PlannerWindow::ProgramFolder() { return platform_.ProgramFolder(); }

std::string PlannerWindow::ProgramFile(const std::string& name) {
    std::string folder = ProgramFolder();
    // Adds a slash only where one is missing. An empty folder gives the bare name, relative to the
    // working directory, rather than a path at the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + name;
}

}  // namespace brevik
