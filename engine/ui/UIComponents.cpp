/*
 * Connects the UI to the rest of the engine in two independent steps: one makes the component
 * types known to the registry, the other adds the running systems to an application.
 */
#include "engine/ui/UIComponents.h"

#include "engine/core/Application.h"
#include "engine/render/RenderSystem.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILayer.h"

namespace engine {

void RegisterUIComponents() {
    ComponentRegistry::Register<RectTransform>();
    ComponentRegistry::Register<Canvas>();
    ComponentRegistry::Register<CanvasScaler>();
    ComponentRegistry::Register<Image>();
    ComponentRegistry::Register<Text>();
    ComponentRegistry::Register<Button>();
    ComponentRegistry::Register<ScrollRect>();
    ComponentRegistry::Register<CanvasGroup>();
    ComponentRegistry::Register<Mask>();
}

std::shared_ptr<EventSystem> InstallUI(Application& app, RenderSystem* render) {
    auto events = std::make_shared<EventSystem>();
    // The application and the caller share ownership of the event system.
    app.AddSystem(events);
    // Without a render system no UILayer is created, while the event system is still installed and
    // returned.
    if (render) render->AddLayer(std::make_shared<UILayer>());
    return events;
}

} // namespace engine
