/*
 * Drives the ball through three states held in isRolling and isReviving: rolling with the
 * follower, falling under physics, and flying back. HitObstacle ends the roll through FreeFall,
 * which also records where to return to. Revive starts the flight, Step steers it each frame, and
 * RevivalCompleted hands the ball back to the roll. Each change also tells the road follower,
 * camera, steering, shadow and sound, and what FreeFall and Revive switch off must be switched on
 * again by RevivalCompleted or Clear.
 */
#include "game/gameplay/Player.h"

#include <cmath>
#include <numbers>

#include "engine/core/Maths.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "game/audio/AudioHandler.h"
#include "game/camera/ThatCam.h"
#include "game/core/Mess.h"
#include "game/gameplay/Collectible.h"
#include "game/gameplay/Obstacle.h"
#include "game/gameplay/PlayerShadow.h"
#include "game/gameplay/RunClock.h"
#include "game/gameplay/TouchControl.h"
#include "game/track/PathFollow.h"
#include "game/ui/CollectibleCounter.h"
#include "game/ui/ScoreText.h"

namespace game {

// ---- start and reset ---------------------------------------------------------------------

void Player::Awake() { instance = this; }

void Player::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void Player::StartMe() {
    rb = gameObject()->GetComponent<engine::RigidBody>();
    // A collider that is already set is kept; the lookup is a fallback.
    if (!coll) coll = gameObject()->GetComponent<engine::SphereCollider>();
    follow = PathFollow::instance;
    canRevive = true;
    revivalTime = Mess::instance ? Mess::instance->revivingTime : Mess::reviveSeconds;
    highscore = Mess::instance ? Mess::instance->HighscoreOfCurrLevel() : 0;
    const float s = Mess::scale * 0.032f;
    transform()->SetLocalScale({s, s, s});
    scoreMultiplier = 0.5f;
}

// Puts the ball in its start pose, with an extra turn of angle about its own z axis after the
// rotation. It is marked as rolling but left disabled, so the component must be enabled before
// Update can score.
void Player::SetPosAndRot(glm::quat rotation, float angle, glm::vec3 position) {
    isRolling = true;
    score = 0.0f;
    scoreInt = 0;
    transform()->SetRotation(rotation);
    transform()->Rotate(glm::vec3(0.0f, 0.0f, 1.0f), angle, engine::Space::Self);
    // With a body the move goes through physics, so that body and transform do not disagree about
    // the position.
    if (engine::RigidBody* body = rb.Get()) body->Teleport(position);
    else transform()->SetPosition(position);
    SetEnabled(false);
}

void Player::SetShadowSpeed(float speed) {
    if (PlayerShadow* s = shadow.Get()) s->SetSpeed(speed);
}

// Undoes a fall or a flight broken off halfway, which may have left gravity on, the collider off
// and the path layer set. It leaves isRolling and the score alone; SetPosAndRot sets those.
void Player::Clear() {
    transform()->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (engine::RigidBody* body = rb.Get()) {
        body->SetVelocity(glm::vec3(0.0f));
        body->SetAngularVelocity(glm::vec3(0.0f));
        body->SetUseGravity(false);
    }
    gameObject()->layer = engine::LayerMask::kPlayerRoll;
    if (engine::SphereCollider* c = coll.Get()) c->SetEnabled(true);
    if (PlayerShadow* s = shadow.Get()) s->Clear();
    isReviving = false;
    canRevive = true;
    // A fall switched the steering off; the new run must carry the ball with the follower again,
    // even when the steering stays enabled across the reset.
    if (TouchControl* tc = TouchControl::instance) {
        tc->canControl = true;
        tc->offset = glm::vec3(0.0f);
    }
}

// ---- the per-frame step ------------------------------------------------------------------

void Player::Update() { Step(RunClock::Delta(), engine::Time::deltaTime); }

// Rolling uses the run's own clock and the revival uses plain frame time, so the flight lasts
// revivalTime whatever the run's speed.
void Player::Step(float speededDelta, float frameDelta) {
    if (isRolling) {
        if (engine::Transform* f = follower.Get()) transform()->SetRotation(f->rotation());
        // At a beat value of 2 and a multiplier of 0.5, one second of run time adds 1 point. The
        // fraction stays in score, while the text and highscore change just when the whole part
        // grows.
        score += RunClock::Beat() * speededDelta * scoreMultiplier;
        const int n = static_cast<int>(score);
        if (n > scoreInt) {
            scoreInt = n;
            if (ScoreText* text = scoreText.Get()) text->UpdateText(n, false);
            if (scoreInt > highscore) {
                highscore = scoreInt;
                if (Mess::instance) Mess::instance->SetHighscoreOfCurrLevel(highscore);
            }
        }
        return;
    }
    if (!isReviving) return;  // falling
    currRevivalTime += frameDelta;
    const float p = revivalTime > 0.0f ? currRevivalTime / revivalTime : 1.0f;
    // A smooth push that is 0 at both ends and 1 halfway, with a mean of one half; hence the
    // factor 2 on the average speed below. For 6 units in 3 seconds the average is 2 and the peak
    // 4.
    const float profile = (1.0f - std::cos(2.0f * std::numbers::pi_v<float> * p)) / 2.0f;
    if (engine::RigidBody* body = rb.Get()) body->SetVelocity(direction * (2.0f * averageRevivalSpeed) * profile);
    // The last frame can carry p past 1, so it is clamped before the blend.
    transform()->SetRotation(engine::Maths::Nlerp(initialRot, destinationRot, engine::Maths::Clamp01(p)));
    if (currRevivalTime >= revivalTime) RevivalCompleted();
}

// ---- contacts ----------------------------------------------------------------------------

void Player::OnCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject || !collision.gameObject->CompareTag("Obstacle")) return;
    HitObstacle(collision.gameObject);
}

void Player::HitObstacle(engine::GameObject* obstacle) {
    // FreeFall clears isRolling, so further contacts during the same fall end here and the loss is
    // reported once.
    if (!isRolling || !obstacle) return;
    // The part that was hit may be a child; the obstacle's own object is remembered so that Revive
    // removes all of it.
    const Obstacle* kind = obstacle->GetComponentInParent<Obstacle>(true);
    criticalObstacle = kind ? kind->gameObject() : obstacle;
    FreeFall();
    const float beat = RunClock::Beat();
    if (ThatCam* cam = ThatCam::instance) cam->ScreenShake(0.2f + 0.15f * beat, 0.05f * beat);
    // Order matters from here: the score check may withdraw the revival, LostGame must receive the
    // result, and then the flag is used up. RevivalCompleted does not restore it, so a run offers
    // one revival at most.
    if (score < minScoreForRevive) canRevive = false;
    const float fade = follow ? follow->slowingDownTime : 3.0f;
    if (Mess::instance) Mess::instance->LostGame(fade, canRevive);
    canRevive = false;
}

void Player::OnTriggerEnter(engine::Collider* other) {
    if (!other || !other->gameObject()) return;
    if (other->gameObject()->layer != engine::LayerMask::kCollectable) return;
    Collect(other->gameObject());
}

void Player::Collect(engine::GameObject* collectible) {
    // A collectible already on its way out must not be counted again.
    if (!collectible || collectible->IsDestroying()) return;
    // Count where the tag is set: on the collider's object or the collectible's root.
    const Collectible* root = collectible->GetComponentInParent<Collectible>(true);
    const engine::GameObject* tagged = collectible;
    if (!tagged->CompareTag("Gem") && !tagged->CompareTag("Coin") && root) tagged = root->gameObject();
    if (tagged->CompareTag("Gem")) {
        CollectibleCounter::Charge(CollectibleCounter::gemCounter, Currency::gems, 1);
        if (AudioHandler::instance) AudioHandler::instance->PlayGem();
    } else if (tagged->CompareTag("Coin")) {
        CollectibleCounter::Charge(CollectibleCounter::coinCounter, Currency::coins, 1);
        if (AudioHandler::instance) AudioHandler::instance->PlayCoin();
    }
    // Runs whatever the tag was, so an untagged collectible still goes without being counted.
    if (root) const_cast<Collectible*>(root)->Explode(follow ? follow->speed : 0.0f);
}

// ---- fall and revive ---------------------------------------------------------------------

glm::vec3 Player::BallPosition() const { return transform()->position(); }

// Step writes the text just when the score grows, so the zero has to be shown here. The highscore
// is kept.
void Player::ResetScore() {
    score = 0.0f;
    scoreInt = 0;
    if (ScoreText* t = scoreText.Get()) t->UpdateText(0);
}

void Player::SetColliderEnabled(bool on) {
    if (auto* c = coll.Get()) c->SetEnabled(on);
}

// Takes the return pose at the moment of the hit, before physics moves the ball: the position from
// the follower, the rotation from the ball itself.
void Player::FreeFall() {
    isRolling = false;
    if (TouchControl::instance) TouchControl::instance->canControl = false;
    if (engine::Transform* f = follower.Get()) destinationPos = f->position();
    destinationRot = transform()->rotation();
    if (engine::RigidBody* body = rb.Get()) {
        body->SetUseGravity(true);
        // A sleeping body would not start to fall when gravity comes on.
        body->WakeUp();
    }
    gameObject()->layer = engine::LayerMask::kPlayerPath;
    if (PathFollow* f = follow.Get()) f->SlowDown();
    if (PlayerShadow* s = shadow.Get()) s->isRolling = false;
}

void Player::Revive(int /*i*/) {
    if (isRolling || isReviving) return;  // only a fallen ball flies back
    currRevivalTime = 0.0f;
    isReviving = true;
    // The flight is a straight line from where the ball is now to the recorded position; its mean
    // speed is fixed here, and Step shapes it over time.
    const glm::vec3 d = destinationPos - transform()->position();
    direction = engine::Maths::NormalizedOrZero(d);
    averageRevivalSpeed = revivalTime > 0.0f ? glm::length(d) / revivalTime : 0.0f;
    initialRot = transform()->rotation();
    if (engine::RigidBody* body = rb.Get()) {
        // Leftover fall speed, spin or gravity would add to the velocity Step sets and carry the
        // ball off the line.
        body->SetVelocity(glm::vec3(0.0f));
        body->SetAngularVelocity(glm::vec3(0.0f));
        body->SetUseGravity(false);
    }
    // With the collider off the ball can pass through whatever lies between it and the road.
    if (engine::SphereCollider* c = coll.Get()) c->SetEnabled(false);
    if (PathFollow* f = follow.Get()) f->Revive();
    if (ThatCam* cam = ThatCam::instance) cam->Revive();
    if (AudioHandler::instance) AudioHandler::instance->Revive();
    // The obstacle stands where the roll resumes, so it would be hit again at once, with no
    // revival left.
    if (engine::GameObject* obstacle = criticalObstacle.Get()) engine::Destroy(obstacle);
    SetEnabled(true);
}

// Reverses FreeFall and Revive. Gravity is already off since Revive, and the position is left
// where the flight brought it; just the rotation is set exactly.
void Player::RevivalCompleted() {
    isReviving = false;
    if (Mess::instance) Mess::instance->isPlaying = true;
    // Stops what is left of the flight speed, since the last step may end a little before or after
    // the profile's zero.
    if (engine::RigidBody* body = rb.Get()) body->SetVelocity(glm::vec3(0.0f));
    transform()->SetRotation(destinationRot);
    isRolling = true;
    if (TouchControl* tc = TouchControl::instance) tc->canControl = true;
    gameObject()->layer = engine::LayerMask::kPlayerRoll;
    if (engine::SphereCollider* c = coll.Get()) c->SetEnabled(true);
    if (PlayerShadow* s = shadow.Get()) s->isRolling = true;
    if (PathFollow* f = follow.Get()) f->RevivalCompleted();
    if (ThatCam* cam = ThatCam::instance) cam->RevivalCompleted();
    // Steering starts again from the centre, as the offset from before the fall no longer applies.
    if (TouchControl* tc = TouchControl::instance) tc->offset = glm::vec3(0.0f);
    if (AudioHandler::instance) AudioHandler::instance->RevivalCompleted();
}

void Player::Reflect(engine::Reflector& r) {
    r.Field("isRolling", isRolling);
    r.Field("score", score);
    r.Field("scoreInt", scoreInt);
    r.Field("highscore", highscore);
    r.Field("scoreMultiplier", scoreMultiplier);
    r.Field("isReviving", isReviving);
    r.Field("revivalTime", revivalTime);
    r.Field("currRevivalTime", currRevivalTime);
    r.Field("canRevive", canRevive);
    r.Field("destinationPos", destinationPos);
    r.Ref("criticalObstacle", criticalObstacle);
}

}  // namespace game
