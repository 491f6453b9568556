/*
 * Shows the messages taken from NoticeBoard one after another. A non-empty shownText marks the
 * banner as busy: Update then only counts time, and takes another message once Hide has cleared
 * it.
 */
#include "game/ui/NoticeBanner.h"

#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "game/core/NoticeBoard.h"

namespace game {

void NoticeBanner::Start() {
    instance = this;
    Hide();
}

void NoticeBanner::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void NoticeBanner::Update() {
    if (!shownText.empty()) {
        shownFor += engine::Time::unscaledDeltaTime;
        if (shownFor < showSeconds) return;
        Hide();
    }
    // Reached when idle or right after Hide, so a waiting message replaces the expired one within
    // the same frame.
    if (auto next = NoticeBoard::Take()) Show(std::move(*next));
}

void NoticeBanner::Show(std::string message) {
    shownText = std::move(message);
    shownFor = 0.0f;
    if (engine::Text* t = text.Get()) t->text = shownText;
    if (engine::GameObject* p = pill.Get()) p->SetActive(true);
}

void NoticeBanner::Hide() {
    shownText.clear();
    shownFor = 0.0f;
    if (engine::GameObject* p = pill.Get()) p->SetActive(false);
}

void NoticeBanner::Reflect(engine::Reflector& r) {
    r.Field("shownText", shownText);
    r.Field("shownFor", shownFor);
    const auto posted = NoticeBoard::Posted();
    r.Field("posted", std::vector<std::string>(posted.begin(), posted.end()));
}

}  // namespace game
