/*
 * Runs one play of a chapter, from building the board through counting arrivals to grading.
 * LoadObjs resets the play and LoadRecords creates the records in order, each answer passing
 * through OnRecordBuilt and TakeObject before the next record starts. FinishLoad then does the
 * work that needs the whole board. Objects arrive and delays expire later, so their callbacks
 * carry the value _nGen had when they were set up and do nothing once a close or a new load has
 * raised it.
 */
#include "src/level/Chapter.h"

#include <exception>

#include "engine/core/Application.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Camera.h"
#include "src/level/AppObject.h"
#include "src/level/DownPanel.h"
#include "src/level/LevelLog.h"
#include "src/level/MoveCamera.h"
#include "src/level_records/enObjType.h"
#include "src/libCommon/DelayEvent.h"
#include "src/progress/GameData.h"

namespace {
constexpr int64_t kRestartDelayMs = 300;
constexpr int64_t kSucessDelayMs = 1000;
constexpr float kSucessFade = 0.5f;

std::string RecordText(size_t index, const ChapterData& d) {
    return "record " + std::to_string(index) + " '" + d.szName + "' (kind " + std::to_string(d.nType) + ")";
}
} // namespace

// Only the lists and counters are reset, not the pieces already on the board, so CloseCh has to
// run first when another board is up, as Restart does.
void Chapter::Load(std::shared_ptr<ChapterCfg> cfg, std::function<void()> onFinish) {
    _cfg = std::move(cfg);
    LoadObjs(std::move(onFinish));
}

// One build of the board, shared by the callbacks of its records: the next record to build,
// and whether the current one answered within its CreatePiece call.
struct Chapter::LoadRun {
    engine::Ref<Chapter> chapter;
    uint64_t gen = 0;
    std::function<void()> onFinish;
    size_t next = 0;
    bool inCall = false;
    bool answered = false;
};

void Chapter::LoadObjs(std::function<void()> onFinish) {
    // Restarts come through here too, so each rebuild of the same chapter is counted.
    if (GameData* gd = GameData::Instance()) gd->AddChCount();
    _objLst.clear();
    _helplst.clear();
    _bonuslst.clear();
    _aimLst.clear();
    _ballLst.clear();
    _useCoins.clear();
    _nSucessCount = 0;
    _bWinScheduled = false;
    _nTeleportID = 1;
    // Raised before any record is built, so answers still due to an earlier load no longer match
    // and cannot land in the lists just cleared.
    const uint64_t gen = ++_nGen;
    if (!_cfg) {
        LevelLog::Error("chapter has no record by LoadObjs");
        _bLoading = false;
        return;
    }
    _objLst.reserve(_cfg->dataSet.size());
    _bLoading = true;
    auto run = std::make_shared<LoadRun>();
    run->chapter = engine::RefTo(this);
    run->gen = gen;
    run->onFinish = std::move(onFinish);
    LoadRecords(run);
}

void Chapter::LoadRecords(const std::shared_ptr<LoadRun>& run) {
    // Records whose objects arrive within the call are taken in this loop rather than by
    // recursion, so a long chapter does not deepen the stack.
    while (run->gen == _nGen) {
        const size_t index = run->next;
        if (index >= _cfg->dataSet.size()) {
            FinishLoad(std::move(run->onFinish));
            return;
        }
        ChapterData& data = _cfg->dataSet[index];
        if (!*ObjTypeClassName(data.nType)) {
            LevelLog::Error(RecordText(index, data) + ": unknown kind, skipped by LoadObjs");
            ++run->next;
            continue;
        }
        if (!BaseObject::CanCreate()) {
            LevelLog::Error(RecordText(index, data) + ": no template source, skipped by LoadObjs");
            ++run->next;
            continue;
        }
        // Both flags are set before CreatePiece because the callback may run inside it. If it
        // does, answered is true afterwards and the loop moves on; if not, the loop ends here and
        // the later callback, finding inCall false, starts it again.
        run->inCall = true;
        run->answered = false;
        // Points into the chapter record and keeps it alive: the object writes back into it.
        BaseObject::CreatePiece(std::shared_ptr<ChapterData>(_cfg, &data), &gameObject()->transform(),
                                [run](engine::Ref<BaseObject> obj) { OnRecordBuilt(run, std::move(obj)); });
        run->inCall = false;
        if (!run->answered) return; // the answer goes on from here
    }
}

void Chapter::OnRecordBuilt(const std::shared_ptr<LoadRun>& run, engine::Ref<BaseObject> obj) {
    Chapter* self = run->chapter.Get();
    // An outdated answer leaves next and answered untouched, so a loop waiting on it stops as
    // well.
    if (!self || run->gen != self->_nGen) {
        // The board was closed meanwhile: this object has no place.
        if (obj) engine::Destroy(obj->gameObject());
        return;
    }
    // The index is taken and advanced together, so a null object still uses up its record and
    // loading moves past it.
    const size_t index = run->next++;
    if (obj)
        self->TakeObject(index, *obj);
    else
        LevelLog::Error("BaseObject.CreateNew null: " + RecordText(index, self->_cfg->dataSet[index]) + " skipped");
    run->answered = true;
    if (!run->inCall) self->LoadRecords(run);
}

// Files the object by role and gives it its number before its own Load runs, so Load can already
// rely on both. An object whose Load throws stays in the lists.
void Chapter::TakeObject(size_t index, BaseObject& obj) {
    engine::Ref<BaseObject> ref = engine::RefTo(&obj);
    switch (obj.GetObjType()) {
    case EOT_Bonus:
        _bonuslst.push_back(ref);
        // The size is read after the push, so coins are numbered from 1 in record order: the third
        // coin gets 3. DoSucess reports these numbers.
        obj.SetID(static_cast<int>(_bonuslst.size()));
        break;
    case EOT_Helper:
        _helplst.push_back(ref);
        break;
    case EOT_Aim:
        _aimLst.push_back(ref);
        break;
    case EOT_Ball:
        _ballLst.push_back(ref);
        break;
    case EOT_Teleport:
        obj.SetID(_nTeleportID++);
        break;
    default:
        break;
    }
    try {
        obj.Load(this);
    } catch (const std::exception& e) {
        // A kind's load that fails is that record's loss only.
        LevelLog::Error(RecordText(index, *obj.GetCfg()) + " failed to load: " + e.what());
    }
    _objLst.push_back(ref);
}

// The order matters: DoLoadEnd runs when every record has been handled, the total is summed when
// all coins are listed, and onFinish comes last so that it sees a complete board.
void Chapter::FinishLoad(std::function<void()> onFinish) {
    _bLoading = false;
    AddDownPanel();
    OnLoadEnd();
    if (engine::Camera* cam = engine::Camera::main())
        if (auto mc = cam->gameObject()->GetComponent<MoveCamera>())
            mc->LoadData(this, _cfg->fWidthAdd, _cfg->fHeightAdd);
    ComputeTotalSocre();
    if (onFinish) onFinish();
}

void Chapter::AddDownPanel() {
    float h = kDefaultOrthoSize;
    if (engine::Camera* cam = engine::Camera::main())
        h = cam->orthographicSize;
    else
        LevelLog::Error("no main camera, fall-out line placed for the default view by AddDownPanel");
    auto go = engine::GameObject::Create("DownPanel", &gameObject()->transform());
    // With a half-height of 9.6 and fHeightAdd 2 the centre lies at -(9.6 + 1 + 5.5) = -16.1. The
    // box is 10 high, so its top is at -11.1, half a unit below the board's lower edge at -10.6.
    go->transform().setLocalPosition({0, -(h + _cfg->fHeightAdd * 0.5f + 5.5f), 0});
    auto box = go->AddComponent<engine::BoxCollider2D>();
    box->setSize({1000, 10});
    // DownPanel listens for trigger entry, so a solid box would stop the balls instead of
    // reporting them.
    box->setIsTrigger(true);
    go->AddComponent<DownPanel>();
}

void Chapter::Restart() {
    CloseCh();
    // Read after CloseCh has raised it; a value taken earlier would never match and the restart
    // would not happen.
    const uint64_t gen = _nGen;
    engine::Ref<Chapter> self = engine::RefTo(this);
    libCommon::DelayEvent::AddEvent(
        [self, gen] {
            // A later close or load replaces this restart.
            if (self && self->_nGen == gen) self->LoadObjs(nullptr);
        },
        kRestartDelayMs);
}

// Raising the generation first cuts off a running load, arrivals still on their way and a pending
// success window. The lists keep their entries until the next LoadObjs clears them.
void Chapter::CloseCh() {
    ++_nGen;
    _bLoading = false;
    for (engine::GameObject* piece : engine::GameObject::FindGameObjectsWithTag("destpiece"))
        engine::Destroy(piece);
    for (auto& child : gameObject()->children())
        engine::Destroy(child.get());
}

void Chapter::onSucess(BaseObject& aim, BaseObject& ball) {
    engine::Ref<Chapter> self = engine::RefTo(this);
    const uint64_t gen = _nGen;
    ball.onSucess(aim, [self, gen] {
        if (self) self->OnArrival(gen);
    });
}

// With two aims the first arrival makes the count 1 and returns; the second makes it 2 and
// schedules the window. An arrival from a board closed meanwhile is not counted.
void Chapter::OnArrival(uint64_t gen) {
    if (gen != _nGen) return;
    ++_nSucessCount;
    if (_nSucessCount < static_cast<int>(_aimLst.size()) || _bWinScheduled) return;
    // One success per play, however many arrivals come after the last aim is served.
    _bWinScheduled = true;
    engine::Ref<Chapter> self = engine::RefTo(this);
    libCommon::DelayEvent::AddEvent(
        [self, gen] {
            // Checked again because the board may be closed or restarted during the delay, and the
            // window must not open over the new play.
            if (!self || self->_nGen != gen) return;
            if (AppObject* app = self->_App.Get())
                app->OpenUI("UISucess", kSucessFade);
            else
                LevelLog::Error("chapter won but it has no application to open UISucess by onSucess");
        },
        kSucessDelayMs);
}

std::vector<int> Chapter::DoSucess(int& nXinCount) {
    float earned = _cfg ? _cfg->fBaseScore : 0;
    std::vector<int> ids;
    for (const auto& c : _useCoins) {
        earned += c.fScore;
        ids.push_back(c.id);
    }
    // Guards the division below, and gives full stars when there is nothing to measure against.
    if (_fTotalScore <= 0) {
        LevelLog::Error("chapter total score is " + std::to_string(_fTotalScore) + ", graded 3 by DoSucess");
        nXinCount = 3;
        return ids;
    }
    // With a base of 10 and two coins worth 5 each the total is 20. One coin earns 15 / 20 × 3 =
    // 2.25, so 2 stars; no coins give 1.5, so 1 star.
    nXinCount = static_cast<int>(earned / _fTotalScore * 3.0f);
    return ids;
}

// The score is stored at the moment of collection, so DoSucess does not need the coin to exist any
// more.
void Chapter::UseCoins(BaseObject& bonus) {
    _useCoins.push_back({bonus.Id(), bonus.GetScore(_cfg ? _cfg->fBaseScore : 0)});
}

void Chapter::ComputeTotalSocre() {
    const float base = _cfg ? _cfg->fBaseScore : 0;
    _fTotalScore = base;
    for (auto& b : _bonuslst)
        if (b) _fTotalScore += b->GetScore(base);
}

void Chapter::ForEach(const std::function<void(BaseObject&)>& action) {
    // The action may destroy or remove objects: walk a copy.
    auto list = _objLst;
    for (auto& o : list)
        if (o) action(*o);
}

void Chapter::ForEachBonus(const std::function<void(BaseObject&)>& action) {
    auto list = _bonuslst;
    for (auto& o : list)
        if (o) action(*o);
}

void Chapter::HideHelps() {
    auto list = _helplst;
    for (auto& h : list)
        if (h) h->doHide(true);
}

// Only _objLst is trimmed; the role lists keep their entries, and the functions that walk them
// skip those that have become null.
void Chapter::DelObj(engine::GameObject* obj) {
    if (!obj) return;
    auto own = obj->GetComponent<BaseObject>();
    std::erase_if(_objLst, [&](const engine::Ref<BaseObject>& r) { return r == own; });
    engine::Destroy(obj);
}

// A second pass after all the Loads, so an object can reach others from later records. Exceptions
// are caught per object, so one failure does not keep the rest from being wired.
void Chapter::OnLoadEnd() {
    auto list = _objLst;
    for (auto& o : list) {
        if (!o) continue;
        try {
            o->DoLoadEnd(&gameObject()->transform());
        } catch (const std::exception& e) {
            LevelLog::Error("object '" + o->GetObjName() + "' failed at load end: " + e.what());
        }
    }
}
