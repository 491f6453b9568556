/*
 * Captures the camera's picture in a render target and hands it to waiting receivers as a texture.
 * RequestScreenshot points the camera at the target and raises shouldShootScreen; OnPostRender
 * reads the pixels back, releases the camera and calls ScreenshotTaken, which serves the receivers
 * or, through doRequest, has the next Update ask again.
 */
#include "game/ui/Screenshooter.h"

#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace game {

void Screenshooter::Start() {
    instance = this;
    shouldShootScreen = false;
    callback.clear();
    doRequest = false;
}

void Screenshooter::OnDestroy() {
    if (instance == this) instance = nullptr;
    // Detaches only this object's own target; one set by other code stays in place.
    if (engine::Camera* c = cam.Get(); c && target && c->targetTexture == target) c->targetTexture.reset();
}

engine::Camera* Screenshooter::Cam() {
    if (!cam) cam = engine::Camera::main();
    return cam.Get();
}

void Screenshooter::RequestScreenshot(Receiver receiver, bool addCallback) {
    // A pending target of the right size is reused, so several requests before the capture share
    // one picture; a changed screen size forces a new target.
    if (!target || target->width() != engine::Screen::width || target->height() != engine::Screen::height)
        target = engine::RenderTexture::Create(engine::Screen::width, engine::Screen::height, 16);
    if (engine::Camera* c = Cam()) c->targetTexture = target;
    shouldShootScreen = true;
    if (addCallback && receiver) callback.push_back(std::move(receiver));
}

void Screenshooter::Update() {
    if (doRequest) {
        // The receivers are still queued from the refused shot, so none is added.
        RequestScreenshot(nullptr, false);
        doRequest = false;
    }
}

void Screenshooter::OnPostRender() {
    if (!shouldShootScreen) return;
    // Lowered before the receivers run, since one of them may raise it again for the next capture.
    shouldShootScreen = false;
    engine::Bitmap pixels;
    // Headless or without a camera the read-back is blank; the picture still goes out, so
    // transitions run the same everywhere.
    if (!target || !engine::Renderer::Get().ReadPixels(*target, pixels))
        pixels.Resize(target ? target->width() : engine::Screen::width, target ? target->height() : engine::Screen::height);
    if (engine::Camera* c = cam.Get(); c && c->targetTexture == target) c->targetTexture.reset();
    // Dropped before delivery too, so a receiver that asks again gets a fresh target.
    target.reset();
    ScreenshotTaken(engine::Texture::FromImage(std::move(pixels)));
}

void Screenshooter::ScreenshotTaken(std::shared_ptr<engine::Texture> texture) {
    // During the frame in screenshottingFrame delivery is refused unless mayBeSameFrame is set;
    // the receivers then stay queued and the shot is taken again.
    if (engine::Time::frameCount != screenshottingFrame || mayBeSameFrame) {
        // Receivers may ask again while being served; those wait for the next capture.
        std::vector<Receiver> receivers;
        receivers.swap(callback);
        ++shots;
        for (auto& r : receivers) r(texture);
    } else {
        doRequest = true;
    }
}

uint32_t Screenshooter::TextureId(const std::shared_ptr<engine::Texture>& texture) { return texture ? texture->id() : 0; }

void Screenshooter::Reflect(engine::Reflector& r) {
    r.Field("shouldShootScreen", shouldShootScreen);
    r.Field("mayBeSameFrame", mayBeSameFrame);
    r.Field("doRequest", doRequest);
    r.Field("pending", static_cast<int>(callback.size()));
    r.Field("screenshottingFrame", screenshottingFrame);
    r.Field("shots", shots);
}

}  // namespace game
