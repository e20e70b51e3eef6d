/*
 * Builds the editor's canvas once, then refreshes its texts and colours from the current state in
 * Update. Fields decides what the property rows show, and Update spreads that list over a fixed
 * pool of rows. A click on a row puts its field name in _focus, typing gathers in _buffer, and
 * Commit hands both to the actions, so the panel changes no record itself. Tool buttons pass their
 * name to _onTool, while palette buttons only set the armed kind and shape for the getters to
 * report.
 */
#include "src/editor/EditorPanel.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/editor/KindCatalog.h"
#include "src/level_records/ParamMap.h"

namespace {
const engine::Color kBar{0.15f, 0.17f, 0.22f, 0.92f};
const engine::Color kButton{0.30f, 0.36f, 0.48f, 1};
const engine::Color kRow{0.20f, 0.22f, 0.28f, 0.85f};
const engine::Color kFocus{0.55f, 0.42f, 0.16f, 1};
const engine::Color kArmed{0.25f, 0.55f, 0.30f, 1};

// Shown in this order. The kind is listed for reading only: Commit refuses rec.nType.
const char* const kRecordFields[] = {"rec.nType",  "rec.szName",    "rec.nShape",     "rec.fXPos",
                                     "rec.fYPos",  "rec.fXScale",   "rec.fYScale",    "rec.fRotation",
                                     "rec.fYRotation", "rec.bHelpObj"};
constexpr float kRowHeight = 30;

const char* const kSettings[] = {"set.id", "set.fWidthAdd", "set.fHeightAdd", "set.fCoinsCD", "set.fBaseScore",
                                 "set.fCoinsScore"};

// Drops the last UTF-8 character.
void PopChar(std::string& s) {
    // Continuation bytes have the form 10xxxxxx and are dropped until the lead byte goes too: for
    // "é" (C3 A9) A9 is removed, the loop goes on, then C3 ends it.
    while (!s.empty()) {
        const unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}
} // namespace

// The actions are held by reference and the button callbacks capture this, so the actions must
// outlive the panel and the panel must not move. The canvas comes first because Box hangs
// parentless boxes on it.
EditorPanel::EditorPanel(EditorActions& actions, std::function<void(const std::string&)> onTool)
    : _actions(actions), _onTool(std::move(onTool)) {
    _canvas = engine::RectTransform::CreateUIObject("EditorCanvas");
    _canvas->AddComponent<engine::Canvas>()->setSortingOrder(10);
    _canvas->AddComponent<engine::CanvasScaler>();
    BuildToolbar();
    BuildPalette();
    BuildRows();
}

namespace {
// Corners in reference pixels: the palette is 230 high and ends at 1920, the panel 440 wide and
// ends at 1080, the width of the tool bar.
constexpr engine::Vec2 kPalette{0, 1690};
constexpr engine::Vec2 kPanel{640, 156};
} // namespace

EditorPanel::Place EditorPanel::Tool(int i) {
    return {{6 + 97.5f * static_cast<float>(i), 6}, {92, 80}};
}
EditorPanel::Place EditorPanel::Kind(int i) {
    return {kPalette + engine::Vec2(6 + static_cast<float>(i % 9) * 119, 80 + static_cast<float>(i / 9) * 75),
            {113, 68}};
}
EditorPanel::Place EditorPanel::ShapeButton(int shape) {
    return {kPalette + engine::Vec2(6 + static_cast<float>(shape) * 119, 6), {113, 68}};
}
EditorPanel::Place EditorPanel::RowAt(int i) {
    return {kPanel + engine::Vec2(4, 4 + static_cast<float>(i) * kRowHeight), {432, kRowHeight - 3}};
}

// Takes a top-left corner measured downwards from the parent's own corner. The rect is anchored
// and pivoted at the top left, where y grows upwards, hence the negated y. Callers placing a box
// inside the palette or panel must first subtract that parent's corner.
engine::Ref<engine::GameObject> EditorPanel::Box(const std::string& name, engine::Transform* parent,
                                                 engine::Vec2 topLeft, engine::Vec2 size, engine::Color colour) {
    auto go = engine::RectTransform::CreateUIObject(name, parent ? parent : &_canvas->transform());
    auto& rt = static_cast<engine::RectTransform&>(go->transform());
    rt.setAnchors({0, 1}, {0, 1});
    rt.setPivot({0, 1});
    rt.setAnchoredPosition({topLeft.x, -topLeft.y});
    rt.setSizeDelta(size);
    go->AddComponent<engine::Image>()->setColor(colour);
    return go;
}

engine::Ref<engine::Text> EditorPanel::Label(engine::GameObject& box, const std::string& text, int fontSize) {
    auto go = engine::RectTransform::CreateUIObject("label", &box.transform());
    auto& rt = static_cast<engine::RectTransform&>(go->transform());
    // Stretched over the whole box, so the negative size delta makes the label 16 narrower than
    // its box at any size.
    rt.setAnchors({0, 0}, {1, 1});
    rt.setSizeDelta({-16, 0});
    auto t = go->AddComponent<engine::Text>();
    t->setText(text);
    t->setFontSize(fontSize);
    t->setAlignment(engine::Text::Alignment::MiddleLeft);
    // Otherwise the text would catch the click meant for the button on the box beneath it.
    t->raycastTarget = false;
    return t;
}

engine::Ref<engine::GameObject> EditorPanel::ButtonBox(const std::string& name, engine::Transform* parent,
                                                       engine::Vec2 topLeft, engine::Vec2 size,
                                                       const std::string& text, std::function<void()> onClick) {
    auto go = Box(name, parent, topLeft, size, kButton);
    Label(*go, text, 30);
    go->AddComponent<engine::Button>()->onClick.AddListener(std::move(onClick));
    return go;
}

void EditorPanel::BuildToolbar() {
    auto bar = Box("toolbar", nullptr, {0, 0}, {1080, 150}, kBar);
    // Runs parallel to kTools and must keep its order and length: the label is only shown, while
    // the name at the same index is what _onTool receives.
    const char* labels[] = {"Save",  "Undo",   "Redo",   "Play P", "Delete", "Rot +",
                            "Rot -", "Size -", "Size +", "Panel",  "Motion"};
    for (int i = 0; i < static_cast<int>(std::size(kTools)); ++i) {
        const std::string tool = kTools[i];
        ButtonBox("btn_" + tool, &bar->transform(), Tool(i).topLeft, Tool(i).size, labels[i],
                  [this, tool] { _onTool(tool); });
    }
    _status = Label(*Box("status", &bar->transform(), {0, 92}, {1080, 56}, kBar), "", 28);
}

void EditorPanel::BuildPalette() {
    _palette = Box("palette", nullptr, kPalette, {1080, 230}, kBar);
    const auto& kinds = KindCatalog::Kinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        const int nType = kinds[i].nType;
        const Place at = Kind(static_cast<int>(i));
        ButtonBox("kind_" + kinds[i].name, &_palette->transform(), at.topLeft - kPalette, at.size, kinds[i].name,
                  [this, nType] {
            // A second click on the armed kind disarms it, as 0 stands for none.
            _armedKind = _armedKind == nType ? 0 : nType;
            const KindCatalog::Kind* k = KindCatalog::Find(nType);
            // A shape left over from another kind may not exist here: with shape 5 armed, a kind
            // of three shapes falls back to 0.
            if (k && _armedShape >= k->shapes) _armedShape = 0;
            _actions.setStatus(_armedKind ? "click the board to place " + k->name : "placing off");
        });
    }
    // Seven buttons, matching the range 0 to 6 that FieldCheck takes for nShape.
    for (int s = 0; s < 7; ++s)
        ButtonBox("shape_" + std::to_string(s), &_palette->transform(), ShapeButton(s).topLeft - kPalette,
                  ShapeButton(s).size,
                  "shape " + std::to_string(s), [this, s] {
                      _armedShape = s;
                      _actions.setStatus("placing shape " + std::to_string(s));
                  });
}

void EditorPanel::BuildRows() {
    _panel = Box("panel", nullptr, kPanel, {440, kRows * kRowHeight + 8}, kBar);
    for (int i = 0; i < kRows; ++i) {
        Row row;
        row.box = Box("row_" + std::to_string(i), &_panel->transform(), RowAt(i).topLeft - kPanel, RowAt(i).size, kRow);
        row.text = Label(*row.box, "", 22);
        auto button = row.box->AddComponent<engine::Button>();
        // Captures the index rather than a field name, because Update gives the row another field
        // when the selection changes. The buffer starts empty, so what is typed replaces the old
        // value instead of extending it.
        button->onClick.AddListener([this, i] {
            if (_rows[i].field.empty()) return;
            _focus = _rows[i].field;
            _buffer.clear();
        });
        _rows.push_back(row);
    }
}

// Without a selected piece that has a record, the chapter settings are returned, so "param." names
// occur only with a selection; Update relies on that when it reads the piece's parameters.
std::vector<std::string> EditorPanel::Fields() const {
    std::vector<std::string> out;
    BaseObject* sel = _actions.Selected();
    if (!sel || !sel->GetCfg()) {
        out.assign(std::begin(kSettings), std::end(kSettings));
        return out;
    }
    out.assign(std::begin(kRecordFields), std::end(kRecordFields));
    const int nType = sel->GetCfg()->nType;
    // Only keys unknown to the kind are added here. Known ones follow after "newparam", set or
    // not, so no key is listed twice.
    for (const auto& [key, value] : sel->Params().items())
        if (!KindCatalog::FindKey(nType, key)) out.push_back("param." + key);
    out.push_back("newparam");
    if (const KindCatalog::Kind* kind = KindCatalog::Find(nType))
        for (const auto& key : kind->keys)
            out.push_back("param." + key.name);
    return out;
}

void EditorPanel::Update() {
    if (!_focus.empty()) {
        using engine::Input;
        using engine::KeyCode;
        // Text is taken in before Return is looked at, so characters arriving in the same frame
        // are still part of the committed value.
        _buffer += Input::inputString();
        if (_buffer.size() > 512) _buffer.resize(512); // a row holds a line, not a paste of a file
        if (Input::GetKeyDown(KeyCode::Backspace)) PopChar(_buffer);
        if (Input::GetKeyDown(KeyCode::Escape)) _focus.clear();
        if (Input::GetKeyDown(KeyCode::Return)) Commit();
    }
    // Done before the early return, so the status line stays current while the panel is hidden.
    _status->setText(_actions.status());
    if (!_panelShown) return;
    const std::vector<std::string> fields = Fields();
    // The background shrinks to the rows in use: 12 fields give 12 * 30 + 8 = 368. Fields past
    // kRows get no row.
    static_cast<engine::RectTransform&>(_panel->transform())
        .setSizeDelta({440, static_cast<float>(std::min<size_t>(fields.size(), kRows)) * kRowHeight + 8});
    BaseObject* sel = _actions.Selected();
    const int nType = sel && sel->GetCfg() ? sel->GetCfg()->nType : 0;
    for (int i = 0; i < kRows; ++i) {
        Row& row = _rows[static_cast<size_t>(i)];
        const bool used = static_cast<size_t>(i) < fields.size();
        row.field = used ? fields[static_cast<size_t>(i)] : "";
        row.box->SetActive(used);
        if (!used) continue;
        const std::string& f = row.field;
        const std::string label = f == "newparam" ? "+ key:value" : f.substr(f.find('.') + 1);
        std::string value = f == "newparam" ? "" : _actions.FieldText(f);
        // An absent parameter shows its catalogue default in brackets, which tells it apart from
        // one set to that same value.
        if (f.rfind("param.", 0) == 0 && !sel->Params().Has(f.substr(6))) {
            const KindCatalog::Key* key = KindCatalog::FindKey(nType, f.substr(6));
            value = "[" + (key ? key->def : std::string()) + "]";
        }
        const bool focused = f == _focus;
        // An open row shows the typed text with the old value behind it, such as "fXPos = 3_
        // (was 2)".
        row.text->setText(label + " = " + (focused ? _buffer + "_   (was " + value + ")" : value));
        row.box->GetComponent<engine::Image>()->setColor(focused ? kFocus : kRow);
    }
    for (auto& kind : KindCatalog::Kinds())
        if (engine::GameObject* b = Find("kind_" + kind.name))
            b->GetComponent<engine::Image>()->setColor(kind.nType == _armedKind ? kArmed : kButton);
}

void EditorPanel::Commit() {
    // Copied first because clearing _focus closes the row. It closes for a refused value too, and
    // SetField's answer can be ignored since the actions report it in the status.
    const std::string field = _focus;
    _focus.clear();
    if (field == "rec.nType") {
        _actions.setStatus("refused: the kind is chosen from the palette");
        return;
    }
    _actions.SetField(field, _buffer);
    _buffer.clear();
}

void EditorPanel::ShowPanel(bool on) {
    _panelShown = on;
    _panel->SetActive(on);
    if (!on) _focus.clear();
}

// Leaves _panelShown alone, so a panel hidden before a play-test is still hidden after it.
void EditorPanel::ShowEditing(bool on) {
    _palette->SetActive(on);
    _panel->SetActive(on && _panelShown);
    if (!on) _focus.clear();
}

engine::GameObject* EditorPanel::Find(const std::string& name) const {
    if (!_canvas) return nullptr;
    // Depth-first walk with its own stack, starting at the canvas; the first match ends it, so
    // names should be unique. The caller gets a plain pointer without ownership, or null when
    // nothing matches.
    std::vector<engine::GameObject*> todo{_canvas.Get()};
    while (!todo.empty()) {
        engine::GameObject* go = todo.back();
        todo.pop_back();
        if (go->name() == name) return go;
        for (auto& c : go->children())
            todo.push_back(c.get());
    }
    return nullptr;
}
