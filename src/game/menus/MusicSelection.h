// The song screen the app opens on and the song shop: pages "All" and one per category,
// ad unlocks, choosing a song for the beat clock, the tab strip with its sliding underline,
// the sticky category header, the cover flight, and the start-up of the whole scene.
//
// Sections of MusicSelection.cpp: start-up and catalogue · index maps · selection and
// purchase · tab strip and holders · screen-size layout · every frame · in and out.
#pragma once
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Handle.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/audio/Song.h"
#include "game/core/Link.h"
#include "game/core/MusicShop.h"
#include "game/core/RunScreens.h"
#include "game/menus/ItemMenu.h"
#include "game/menus/SongCover.h"
#include "game/menus/SongField.h"
#include "game/ui/ScrollRectButton.h"
#include "game/ui/VirtualAnchorer.h"
#include "game/core/RunMenus.h"

namespace game {

class MusicSelection : public ItemMenuT<MusicSelection>, public MusicShop, public SongMenu {
    BEATROLL_COMPONENT(MusicSelection)
    static inline MusicSelection* instance = nullptr;
    static constexpr float holderSpacingDefault = 800.0f;
    static constexpr float entrySpacing = 180.0f;
    static constexpr float firstEntryY = -90.0f;
    static constexpr float wideRatio = 1.5f;

    // Catalogue (set in the scene).
    std::vector<Song> allSongs;
    std::vector<PossibleTypes> types{PossibleTypes::Pop, PossibleTypes::EDM};
    Link<RunScreens> screens;  // set when the run screens are built
    bool InWorldScreen() const {
        const RunScreens* s = screens.Get();
        return s && s->InWorldScreen();
    }
    // Makes one song entry under a page holder (the entry template).
    std::function<SongField*(engine::Transform* holder)> songFieldPref;
    // Makes one tab button under the title strip.
    std::function<ButtonField*(engine::Transform* strip)> categoryButtonPrefab;
    engine::Handle<engine::GameObject> topCover;  // carries a SongCover, a RotatingCover and a TopCover
    engine::Handle<engine::Text> songName;
    engine::Handle<engine::Animator> anim;
    std::vector<engine::Handle<ButtonField>> bfsForStartingGame;
    std::vector<engine::Handle<ScrollRectButton>> scrbForStartingGame;
    engine::Handle<engine::ScrollRect> scrollRect;
    engine::Handle<engine::RectTransform> newCover;  // carries a SongCover and a RotatingCover
    bool startAfterPurchase = false;
    // The ring round the song the arrow keys point at, and that song's place on the page
    // shown (-1: none yet).
    engine::Handle<engine::RectTransform> focusRing;
    int keyFocus = -1;

    // Layout (set in the scene).
    engine::Handle<engine::Text> typeText;
    engine::Handle<engine::RectTransform> whiteBar;
    engine::Handle<engine::RectTransform> scrollContainer;
    engine::Handle<engine::RectTransform> line;
    engine::Handle<engine::Transform> parent;
    // Where the page holders go: a stand-in for `parent` inside the static mask, so entries are
    // clipped under the stuck header (the holders go under `parent` when it is unset).
    engine::Handle<engine::Transform> holdersParent;
    engine::Handle<VirtualAnchorer> virtualAnchorer;
    // The parts above the list (the cover with its rings and flight, the song's name, PLAY):
    // each fades out as the list scrolls it up, before it comes into the floating balances'
    // band, and takes presses only while half shown. `leading` is the rect whose top (the
    // round cover: its middle, where it is widest) would enter the band first.
    struct TopPart {
        engine::Handle<engine::CanvasGroup> group;
        engine::Handle<engine::RectTransform> leading;
        bool fromMiddle = false;
        float fadeEnd = 1.0f;  // the scroll from rest at which it is gone
    };
    std::vector<TopPart> topParts;
    static constexpr float topPartFadeLength = 120.0f;
    engine::Handle<engine::Canvas> canvas;
    float categorySwitchAnimTime = 0.3f;
    float newCoverAnimTime = 0.35f;

    // Pages and entries.
    std::vector<engine::Handle<SongField>> songFields;
    int currPage = 0;
    bool refreshCover = false;
    bool canSelect = false;
    bool menuIsFadingOut = false;
    std::vector<std::string> selectionTypeNames;
    std::vector<engine::Handle<engine::Transform>> songFieldHolders;
    int catsBeforeSongTypes = 1;
    std::vector<int> numberOfSongsInCat;
    std::vector<engine::Handle<ButtonField>> categoryButtons;

    // Layout and motion state.
    std::vector<float> whiteBarPointsX, whiteBarWidths, scrollContainerHeights, topYs, allYBordersForText, holderPointsX;
    std::vector<glm::vec2> lowestPosition;
    bool isMoving = false;
    bool newCoverComing = false;
    float wbStartX = 0, wbStartWidth = 0, ahStartX = 0, scStartHeight = 0, scStartY = 0, startTopY = 0;
    float currT = 0;
    int lastIndex = 0;
    float currYBorder = 0, startYBorder = 0;
    bool overBorder = false;
    glm::vec2 linePositionWithoutBorder{0.0f}, linePositionInBorder{0.0f};
    glm::vec2 newCoverStartPos{0.0f}, newCoverEndPos{0.0f};
    float sfCoverOffsetX = 0;
    float newCoverStartScale = 1, newCoverEndScale = 1;
    float newCoverCurrT = 0;
    engine::Handle<engine::Transform> allHolders;
    float holderSpacing = holderSpacingDefault;
    glm::vec2 vaSize{0.0f};
    bool wideMovesApplied = false;

    int ExecutionOrder() const override { return -50; }  // after the manager, clocks and dialog
    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

    // MusicShop: what saved progress and analytics read.
    int CurrItem() const override { return currItem; }
    int ItemCount() const override { return static_cast<int>(allItems.size()); }
    int ItemSaveID(int i) const override;

    void StartMe();
    void CreateItems() override;
    // Beside the index, the current song's save id: songs joining or leaving the list ahead of it
    // between launches (the player's files) do not change which song is current.
    static constexpr const char* currentIDKey = "musicCurrentID";
    void Save() override;
    int StoredItem(int stored) const override;
    void DecideOnCost(int itemIndex, int costIndex) override;
    void SelectItem(int index) override;
    void ApplyItem() override;
    void ApplyPurchase() override;
    void JustApplyThatDamnItem(int i);
    void SelectCategory(int index);
    int OtherIndex() const;
    int GlobalsItemIndexOfUniqueIdentifier(int index) const;
    int FixedToSelectionIndex(int fixedCat) const { return fixedCat + catsBeforeSongTypes; }
    int CurrPage() const { return currPage; }
    bool Published() const override { return instance == this; }
    void SetTicks() override;
    // Up/Down on the song list: the ring moves to the next or previous song of the page shown
    // and the list scrolls it into view; Enter then picks it (PickKeyFocus, false: no ring).
    void StepKeyFocus(int dir);
    bool PickKeyFocus();
    void ClearKeyFocus();
    void In();
    void OutThroughAnimation();
    void InThroughAnimation();
    void ResetTopCover();
    void Clear() override;

    // A song prepared in the background joins as it is made (its entry shows its name and
    // tempo), or goes when it cannot be used (its entries go, the ones under them move up; a
    // current song that goes gives its place to the first song).
    void JoinSong(int s, const Song& song);
    void DropSong(int s);
    bool Dropped(int s) const { return dropped.count(s) > 0; }

    void OnScreenResized();
    void ResetPosition();
    void SetHolders(bool active, bool all = false);
    void DoBorder();
    void EraseBorder();
    void SetLineUsualParent();
    // The top parts' alphas for the list's scroll.
    void FadeTopParts();
    static void SetParent(engine::Transform* tr, engine::Transform* pr);
    static float SmoothStep(float a, float b, float t);

private:
    // A song still being prepared cannot be chosen: true (and a notice saying why) for one.
    bool RefuseUnready(int index) const;
    void BuildTabStrip();
    void BuildPages();
    void StartCoverFlight();
    // Entry index of song s on its category page, -1 when the category has no page.
    int CategoryEntryIndex(int s) const;
    float ContentY() const;
    // While the screen fades out it takes no presses, so a tap reaches the world screen
    // under it; In gives the presses back.
    void SetPressable(bool on);
    // The current song again, after it changed under the song list (not while it plays).
    void ApplyCurrentQuietly();
    std::vector<engine::Handle<engine::Graphic>> unpressed;
    std::set<int> dropped;
};

}  // namespace game
