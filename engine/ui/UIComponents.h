#pragma once
#include <memory>

namespace engine {

class Application;
class RenderSystem;
class EventSystem;

// Registers the UI components (RectTransform, Canvas, CanvasScaler, Image, Text, Button,
// ScrollRect, CanvasGroup, Mask) for templates and scenes.
void RegisterUIComponents();

// Joins the UI to a running application: an EventSystem (added now, so add it after the
// InputSystem) and, when `render` is given, a UILayer drawn over the world. Returns the event
// system.
std::shared_ptr<EventSystem> InstallUI(Application& app, RenderSystem* render);

} // namespace engine
