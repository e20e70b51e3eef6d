/*
 * Call this before loading window templates: UIManager looks for the window's component on the
 * loaded object and destroys that object when it finds none.
 */
#include "src/ui/RegisterWindowComponents.h"

#include "engine/serialize/ComponentRegistry.h"
#include "src/ui/UIBtns.h"
#include "src/ui/UIFail.h"
#include "src/ui/UIGameEnd.h"
#include "src/ui/UIMgr.h"
#include "src/ui/UIPause.h"
#include "src/ui/UISucess.h"

void RegisterWindowComponents() {
    engine::ComponentRegistry::Register<UIMgr>();
    engine::ComponentRegistry::Register<UIBtns>();
    engine::ComponentRegistry::Register<UIPause>();
    engine::ComponentRegistry::Register<UIFail>();
    engine::ComponentRegistry::Register<UISucess>();
    engine::ComponentRegistry::Register<UIGameEnd>();
}
