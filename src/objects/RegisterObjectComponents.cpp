/*
 * Makes the component classes of the board known to the engine in a single call. The motion
 * components go through BaseMotion and the others straight to ComponentRegistry.
 */
#include "src/objects/RegisterObjectComponents.h"

#include "engine/serialize/ComponentRegistry.h"
#include "src/level/BaseMotion.h"
#include "src/objects/Aim.h"
#include "src/objects/Animer.h"
#include "src/objects/Ball.h"
#include "src/objects/Bomb.h"
#include "src/objects/Bonus.h"
#include "src/objects/ExplosionForce.h"
#include "src/objects/GlassHead.h"
#include "src/objects/Glass.h"
#include "src/objects/Helper.h"
#include "src/objects/Mover.h"
#include "src/objects/MyDestructon.h"
#include "src/objects/Rotater.h"
#include "src/objects/ShowImgNum.h"
#include "src/objects/Spikes.h"
#include "src/objects/Spring.h"
#include "src/objects/SpringHead.h"
#include "src/objects/Teleport.h"
#include "src/objects/Wood.h"
#include "src/objects/Block.h"
#include "src/objects/Door.h"
#include "src/objects/Fan.h"
#include "src/objects/Land.h"
#include "src/objects/Stone.h"
#include "src/objects/Switch.h"
#include "src/objects/Wind.h"

void RegisterObjectComponents() {
    using engine::ComponentRegistry;
    // Mover and Rotater find their component on an object through BaseMotion::Of with their type
    // name and then cast it, so a motion class belongs in this group rather than the one below.
    BaseMotion::Register<Mover>();
    BaseMotion::Register<Rotater>();
    BaseMotion::Register<Animer>();
    // Each call names its class as a template argument, so a new piece needs both its header above
    // and a line here. MyDestructon and ExplosionForce are listed as well, although
    // MyDestructon::DoDestructon adds the pusher in code.
    ComponentRegistry::Register<Ball>();
    ComponentRegistry::Register<Aim>();
    ComponentRegistry::Register<Bonus>();
    ComponentRegistry::Register<Spikes>();
    ComponentRegistry::Register<Helper>();
    ComponentRegistry::Register<ShowImgNum>();
    ComponentRegistry::Register<Spring>();
    ComponentRegistry::Register<SpringHead>();
    ComponentRegistry::Register<GlassHead>();
    ComponentRegistry::Register<Bomb>();
    ComponentRegistry::Register<ExplosionForce>();
    ComponentRegistry::Register<Teleport>();
    ComponentRegistry::Register<Glass>();
    ComponentRegistry::Register<Wood>();
    ComponentRegistry::Register<MyDestructon>();
    ComponentRegistry::Register<Fan>();
    ComponentRegistry::Register<Wind>();
    ComponentRegistry::Register<Block>();
    ComponentRegistry::Register<Land>();
    ComponentRegistry::Register<Stone>();
    ComponentRegistry::Register<Door>();
    ComponentRegistry::Register<Switch>();
}
