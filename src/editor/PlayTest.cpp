/*
 * Runs a copy of the edited layout under its own application object and records the pointer
 * relative to the frame in which the chapter finished loading. Start always clears the previous
 * run first; Update then adds steps once the board accepts input and until the game has an
 * outcome. Stop destroys the scene but keeps the steps, the layout copy and the outcome, so a
 * recording can still be saved afterwards. Saving converts the relative frames to those of the
 * play mode.
 */
#include "src/editor/PlayTest.h"

#include <cstdio>

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "src/editor/AtomicFile.h"
#include "src/editor/EditorBoard.h"
#include "src/editor/LoadFrameProbe.h"
#include "src/level/TouchObject.h"
#include "src/resmgr/ResManager.h"

void PlayTest::Start(const ChapterCfg& cfg, bool record) {
    // Has to precede the clearing below, because Stop stores the old run's outcome in
    // _lastOutcome.
    Stop();
    _steps.clear();
    _lastOutcome.clear();
    _record = record;
    _held = false;
    _loadedFrame = -1;
    _chapterId = cfg.id;
    // The play scene's view, so that recorded screen points mean the same there.
    if (engine::Camera* cam = engine::Camera::main()) {
        const engine::Vec3 p = cam->gameObject()->transform().position();
        cam->gameObject()->transform().setPosition({0, 0, p.z});
        cam->orthographicSize = kPlayViewSize;
    }
    _root = engine::GameObject::Create("PlayTest");
    _app = _root->AddComponent<PlayTestApp>();
    if (auto* mgr = resmgr::ResManager::Instance()) {
        _app->Loader = mgr->Loader;
        _app->resShow = mgr->resShow;
    }
    engine::GameObject::Create("Chapter", &_root->transform());
    _app->RegObj<Chapter>([this](engine::Ref<Chapter> c) { _chapter = c; });
    // The callback above must have set _chapter by now. Otherwise _loadedFrame stays -1, ready()
    // stays false and nothing is recorded.
    if (!_chapter) return;
    _chapter->gameObject()->AddComponent<TouchObject>();
    // Two copies: this one is kept for SaveSolution to time the load with, the other goes to the
    // chapter being played.
    _cfg = EditorBoard::Copy(cfg);
    auto copy = EditorBoard::Copy(cfg);
    engine::Ref<PlayTestApp> app = _app;
    _chapter->Load(copy, [this, app] {
        // The callback tests the application object it was created with, not _app, which a later
        // Start replaces.
        if (app) _loadedFrame = engine::Time::frameCount();
    });
}

// Can be called when nothing is running, since each step checks its reference. The outcome is read
// first, while the application object still exists.
void PlayTest::Stop() {
    if (_app) _lastOutcome = _app->outcome();
    if (_chapter) _chapter->CloseCh();
    // Fragments of broken glass lie outside the chapter.
    for (engine::GameObject* piece : engine::GameObject::FindGameObjectsWithTag("destpiece"))
        engine::DestroyImmediate(piece);
    if (_root) engine::DestroyImmediate(_root.Get());
    _root = {};
    _app = {};
    _chapter = {};
}

bool PlayTest::ready() const {
    // A chapter loaded at frame 100 is ready from frame 156 on.
    return running() && loaded() && engine::Time::frameCount() >= _loadedFrame + kReadyFrames;
}

void PlayTest::Update() {
    if (!_record || !ready() || !outcome().empty()) return;
    using engine::Input;
    const int64_t frame = engine::Time::frameCount() - _loadedFrame;
    const engine::Vec3 p3 = Input::mousePosition();
    const engine::Vec2 p(p3.x, p3.y);
    // The editor's own buttons are not part of the play.
    if (Input::GetMouseButtonDown(0) && !engine::EventSystem::IsPointerOverUI()) {
        // Only a press that starts on the board sets _held, so dragging or releasing after a press
        // on the editor's buttons records nothing.
        _steps.push_back({frame, "press", p});
        _held = true;
    } else if (_held && Input::GetMouseButton(0) && p != _last) {
        _steps.push_back({frame, "move", p});
    }
    // Not an else branch, so a press and release within one frame are both recorded, in that
    // order.
    if (Input::GetMouseButtonUp(0) && _held) {
        _steps.push_back({frame, "release", p});
        _held = false;
    }
    _last = p;
}

std::string PlayTest::Script(int64_t loadedFrame) const {
    std::string text = "# Chapter " + std::to_string(_chapterId) + ", recorded in the level editor" +
                       (outcome().empty() ? "" : " (" + outcome() + ")") + "; the chapter loads at frame " +
                       std::to_string(loadedFrame) + ".\n";
    char line[96];
    for (const Step& s : _steps) {
        // With loadedFrame 41, a press 60 frames after the load at (320, 240.5) becomes "101 press
        // 320.0 240.5".
        std::snprintf(line, sizeof line, "%lld %s %.1f %.1f\n", static_cast<long long>(loadedFrame + s.frame), s.verb,
                      s.at.x, s.at.y);
        text += line;
    }
    return text;
}

bool PlayTest::SaveSolution(const std::string& path, std::string& error) const {
    // Checked before the probe, which starts a whole second program and may take up to kTimeoutMs.
    if (_steps.empty() || !_cfg) {
        error = "nothing was recorded (play-test, then play on the board)";
        return false;
    }
    int64_t loaded = LoadFrameProbe::PlayLoadedFrame(*_cfg);
    // A failed probe does not stop the save: the script is written with the fallback frame, and
    // only the log tells of it.
    if (loaded < 0) {
        engine::Log::Error("editor: the solution's frames assume the chapter loads at frame " +
                           std::to_string(kFallbackLoadedFrame));
        loaded = kFallbackLoadedFrame;
    }
    return AtomicFile::Write(path, Script(loaded), error);
}
