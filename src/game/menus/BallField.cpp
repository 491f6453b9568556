/*
 * Reports a ball's rotation and save id to the reflector, leaving out its render handles.
 */
#include "game/menus/BallField.h"

#include "engine/core/Reflect.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace game {

void BallField::Reflect(engine::Reflector& r) {
    r.Field("ballXRotation", ballXRotation);
    r.Field("saveID", saveID);
}

}  // namespace game
