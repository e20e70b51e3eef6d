#include "src/objects/RegisterObjectComponents.h"

#include "engine/serialize/ComponentRegistry.h"
#include "src/level/BaseMotion.h"
#include "src/objects/Aim.h"
#include "src/objects/Animer.h"
#include "src/objects/Ball.h"
#include "src/objects/Bonus.h"
#include "src/objects/Helper.h"
#include "src/objects/Mover.h"
#include "src/objects/Rotater.h"
#include "src/objects/ShowImgNum.h"
#include "src/objects/Spikes.h"

void RegisterObjectComponents() {
    using engine::ComponentRegistry;
    BaseMotion::Register<Mover>();
    BaseMotion::Register<Rotater>();
    BaseMotion::Register<Animer>();
    ComponentRegistry::Register<Ball>();
    ComponentRegistry::Register<Aim>();
    ComponentRegistry::Register<Bonus>();
    ComponentRegistry::Register<Spikes>();
    ComponentRegistry::Register<Helper>();
    ComponentRegistry::Register<ShowImgNum>();
}
