/*
 * Runs the song list: it builds a page for all songs and one for each category, slides between
 * them, sticks the header while scrolling and flies the chosen cover to the top. Start loads the
 * items through ItemMenu, then StartMe builds the pages and the layout that Update animates. A
 * song has an entry on the first page and another on its category's page, and songFields and costs
 * run in parallel over these entries. Choosing an owned song ends in ApplyItem, which locks the
 * menu and fades it out; In and Clear make it usable again.
 */
#include "game/menus/MusicSelection.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "game/audio/AudioHandler.h"
#include "game/core/Mess.h"
#include "game/core/NoticeBoard.h"
#include "game/core/Services.h"
#include "game/core/SongReadiness.h"
#include "game/gameplay/PlacingHandler.h"
#include "game/ui/RotatingCover.h"
#include "game/ui/StaticMask.h"
#include "game/ui/TopCover.h"
#include "game/ui/UiBuild.h"

namespace game {
namespace {

// The names become the tab labels; a value outside the three gives an empty label.
const char* CategoryName(PossibleTypes t) {
    switch (t) {
        case PossibleTypes::Pop: return "Pop";
        case PossibleTypes::EDM: return "EDM";
        case PossibleTypes::Yours: return "Yours";
    }
    return "";
}

// Gives null for a null transform as well as for one that is not a RectTransform, so callers test
// only the result.
engine::RectTransform* AsRect(engine::Transform* t) { return dynamic_cast<engine::RectTransform*>(t); }

void MoveY(engine::Transform* t, float dy) {
    if (!t) return;
    glm::vec3 p = t->localPosition();
    t->SetLocalPosition({p.x, p.y + dy, p.z});
}

SongCover* CoverOf(engine::GameObject* go) { return go ? go->GetComponent<SongCover>() : nullptr; }
TopCover* TopOf(engine::GameObject* go) { return go ? go->GetComponent<TopCover>() : nullptr; }

void Spin(engine::GameObject* go, int bpm) {
    if (RotatingCover* r = go ? go->GetComponent<RotatingCover>() : nullptr) r->StartMe(bpm);
}

}  // namespace

// ---- Start-up and catalogue ------------------------------------------------------------

void MusicSelection::Start() {
    instance = this;
    Publish(this);
    // Fills allItems with owned flags and settles currItem. StartMe needs both, for the price tags
    // and for the page to open on.
    ItemMenu::Start();
    StartMe();
    if (Mess* mess = Mess::instance) {
        mess->StartMe();
        mess->Generate(!mess->playTutorial);
        if (mess->playTutorial) mess->StartTutorial();
    }
}

void MusicSelection::OnDestroy() {
    // Clears the pointer only if it still refers to this object, so a newer menu that has already
    // registered itself keeps its place.
    if (instance == this) instance = nullptr;
}

// An index outside the list gives 0.
int MusicSelection::ItemSaveID(int i) const { return ValidItem(i) ? allItems[static_cast<size_t>(i)].saveID : 0; }

// Item i belongs to song i, so both lists must keep the same order and length. The cost of 1 only
// marks the song as not free, since PriceText shows "Ad" in place of the number.
void MusicSelection::CreateItems() {
    allItems.clear();
    for (const Song& s : allSongs) allItems.push_back({.saveID = s.saveID, .cost = 1, .currency = Currency::ad, .consumable = false, .bought = false});
    // A cost of 0 makes Item::StartMe count the song as owned without a stored flag, so the first
    // two songs can be played from the start.
    for (size_t i = 0; i < allItems.size() && i < 2; ++i) allItems[i].cost = 0;
    // The player's own files are theirs already.
    for (size_t i = 0; i < allItems.size(); ++i)
        if (allSongs[i].own) allItems[i].cost = 0;
}

// Besides the index, the song's saveID is stored, because an index alone would point to another
// song once the list changes.
void MusicSelection::Save() {
    ItemMenu::Save();
    if (ValidItem(currItem) && Saves(currItem)) Services::Store().SetInt(currentIDKey, ItemSaveID(currItem));
}

// Finds the stored song again after the list has changed. With a stored index of 3 and a stored ID
// of 12, it returns 3 if item 3 still has ID 12, and 5 if that ID now stands at item 5. Without a
// stored ID the index is taken as it is; ItemMenu::Start checks its range.
int MusicSelection::StoredItem(int stored) const {
    auto& store = Services::Store();
    if (!store.HasKey(currentIDKey)) return stored;
    const int id = store.GetInt(currentIDKey, 0);
    if (ValidItem(stored) && allItems[static_cast<size_t>(stored)].saveID == id) return stored;
    // The pending ID marks any song still being prepared, so it cannot tell which song was meant
    // and is not searched for.
    for (size_t i = 0; i < allItems.size(); ++i)
        if (allItems[i].saveID == id && id != pendingSaveID) return static_cast<int>(i);
    return stored;  // not listed (yet): the index as stored
}

void MusicSelection::StartMe() {
    ResetTopCover();
    if (newCover && ValidItem(currItem)) Spin(newCover->gameObject(), allSongs[static_cast<size_t>(currItem)].bpm);
    // Page 0 is "All", so the category types[i] has page i + 1. The index maps below count on this
    // offset.
    catsBeforeSongTypes = 1;
    selectionTypeNames = {"All"};
    for (PossibleTypes t : types) selectionTypeNames.push_back(CategoryName(t));
    BuildTabStrip();
    // Also sets currPage, which the white bar and the holders are placed by further down.
    BuildPages();

    engine::Handle<MusicSelection> self(this);
    // The index these buttons pass is ignored; they start whichever song is current.
    for (auto& bf : bfsForStartingGame)
        if (bf) bf->StartMe([self](int i) { if (self) self->JustApplyThatDamnItem(i); }, 0);
    for (auto& s : scrbForStartingGame)
        if (s) s->StartMe(scrollRect.Get());

    // Initial positions.
    if (ValidItem(currItem) && currItem < static_cast<int>(songFields.size()))
        if (SongField* f = songFields[static_cast<size_t>(currItem)].Get(); f && f->coverImage)
            sfCoverOffsetX = f->coverImage->transform()->localPosition().x;
    // The top cover's resting place and size are the end of each cover flight.
    if (engine::GameObject* top = topCover.Get()) {
        newCoverEndPos = glm::vec2(top->transform()->localPosition());
        newCoverEndScale = top->transform()->localScale().x;
    }
    isMoving = newCoverComing = overBorder = false;
    // The header's resting place under its usual parent. It must be known before OnScreenResized,
    // which shifts it on wide screens and derives the sticking point's distance from it.
    if (line) linePositionWithoutBorder = glm::vec2(line->localPosition());
    if (newCover) newCover->SetAsLastSibling();
    if (engine::RectTransform* wb = whiteBar.Get(); wb && currPage < static_cast<int>(whiteBarPointsX.size())) {
        wb->SetLocalPosition({whiteBarPointsX[static_cast<size_t>(currPage)], wb->localPosition().y, 0});
        wb->SetSizeWithCurrentAnchors(0, whiteBarWidths[static_cast<size_t>(currPage)]);
    }
    if (engine::Transform* ah = allHolders.Get())
        ah->SetLocalPosition({holderPointsX[static_cast<size_t>(currPage)], ah->localPosition().y, 0});
    lastIndex = currPage;
    // Needs the pages' lowest positions from BuildPages, and ends by putting the content at its
    // top.
    OnScreenResized();
    canSelect = true;
    menuIsFadingOut = false;
}

// Measures the labels with the text object itself, first the gap of six spaces, then each name,
// and leaves the joined line in it. The widths give the white bar's place and width for each page.
// Without the text or the bar nothing is built and the point lists stay as they were.
void MusicSelection::BuildTabStrip() {
    engine::Text* text = typeText.Get();
    engine::RectTransform* wb = whiteBar.Get();
    if (!text || !wb) return;
    const size_t pages = selectionTypeNames.size();
    whiteBarPointsX.assign(pages, 0.0f);
    whiteBarWidths.assign(pages, 0.0f);
    text->text = "      ";
    const float s = text->preferredWidth();
    std::string joined;
    for (size_t j = 0; j < pages; ++j) {
        text->text = selectionTypeNames[j];
        whiteBarWidths[j] = text->preferredWidth();
        joined += (j ? "      " : "") + selectionTypeNames[j];
    }
    text->text = joined;
    const float w = text->preferredWidth();
    auto* strip = AsRect(wb->parent());
    if (strip) strip->SetSizeWithCurrentAnchors(0, w);
    const float c = text->transform()->localPosition().y;
    const float d = strip ? strip->rectSize().y : 0.0f;
    float before = 0.0f;
    categoryButtons.clear();
    engine::Handle<MusicSelection> self(this);
    for (size_t n = 0; n < pages; ++n) {
        // The label's middle, counted from the middle of the whole line. With a gap of 20 and
        // widths 30, 40 and 50 the line is 160 wide and the middles lie at -65, -10 and 55.
        whiteBarPointsX[n] = before + static_cast<float>(n) * s + whiteBarWidths[n] / 2 - w / 2;
        before += whiteBarWidths[n];
        if (!categoryButtonPrefab || n > 3) continue;  // "All", two categories and the player's own music
        ButtonField* tab = categoryButtonPrefab(text->transform());
        if (!tab) continue;
        if (auto* rt = AsRect(tab->transform())) {
            // A label's width plus one gap reaches half a gap to either side, so neighbouring tabs
            // meet without a hole between them.
            rt->SetSizeDelta({s + whiteBarWidths[n], 3 * c - d});
            rt->SetLocalPosition({whiteBarPointsX[n], 0, 0});
        }
        tab->StartMe([self](int i) { if (self) self->SelectCategory(i); }, static_cast<int>(n));
        categoryButtons.emplace_back(tab);
    }
}

// Builds the pages side by side under one holder, which is moved as a whole to switch pages. Page
// 0 takes all songs in list order, so with every entry created songFields[s] is song s there; the
// category pages follow with further entries for the same songs.
void MusicSelection::BuildPages() {
    const int pages = static_cast<int>(selectionTypeNames.size());
    holderSpacing = holderSpacingDefault;
    songFields.clear();
    costs.clear();
    songFieldHolders.clear();
    numberOfSongsInCat.assign(static_cast<size_t>(pages), 0);
    lowestPosition.assign(static_cast<size_t>(pages), glm::vec2(0.0f));
    holderPointsX.assign(static_cast<size_t>(pages), 0.0f);
    engine::GameObject* holdersGo = engine::GameObject::CreateWith<engine::RectTransform>("AllHolders");
    SetParent(holdersGo->transform(), holdersParent ? holdersParent.Get() : parent ? parent.Get() : transform());
    allHolders = holdersGo->transform();

    currPage = -1;
    engine::Handle<MusicSelection> self(this);
    for (int p = 0; p < pages; ++p) {
        engine::GameObject* holder = engine::GameObject::CreateWith<engine::RectTransform>("Page" + std::to_string(p), holdersGo->transform());
        holder->transform()->SetLocalScale({1, 1, 0});
        songFieldHolders.emplace_back(holder->transform());
        int k = 0;
        for (int s = 0; s < static_cast<int>(allSongs.size()); ++s) {
            const Song& song = allSongs[static_cast<size_t>(s)];
            // Category pages start at page 1, hence the step back by one into types.
            if (p != 0 && song.category != types[static_cast<size_t>(p - 1)]) continue;
            SongField* field = songFieldPref ? songFieldPref(holder->transform()) : nullptr;
            if (!field) continue;
            field->song = s;
            field->ShowPreparation(SongReadiness::Ready(s), SongReadiness::Progress(s));
            // k counts the rows of this page, so skipped songs leave no gap.
            field->transform()->SetLocalPosition({0, firstEntryY - entrySpacing * static_cast<float>(k), 0});
            if (SongCover* cover = field->coverImage.Get()) {
                cover->SetSong(song.name, song.category);
                Spin(cover->gameObject(), song.bpm);
            }
            if (engine::Text* t = field->nameText.Get()) t->text = song.name;
            if (auto* scrb = field->gameObject()->GetComponent<ScrollRectButton>()) scrb->StartMe(scrollRect.Get());
            // The button carries the song's index rather than the entry's, so both entries of a
            // song select the same item.
            if (auto* bf = field->gameObject()->GetComponent<ButtonField>())
                bf->StartMe([self](int i) { if (self) self->SelectItem(i); }, s);
            // The entry and its tag are added together, and before DecideOnCost, which looks up
            // both by the same index to show the tag or the tick.
            songFields.emplace_back(field);
            costs.push_back(field->cost);
            DecideOnCost(s, static_cast<int>(costs.size()) - 1);
            ++numberOfSongsInCat[static_cast<size_t>(p)];
            ++k;
            // Keeps the first page on which the current song appears.
            if (currPage == -1 && s == currItem) currPage = p;
        }
        // One step below the last entry: with four entries it is firstEntryY less four spacings.
        // On an empty page it is firstEntryY itself.
        lowestPosition[static_cast<size_t>(p)] = {0.0f, firstEntryY - entrySpacing * static_cast<float>(k)};
        // The place of the common holder that brings page p to the middle, which is the opposite
        // of the page's own place. With three pages and a spacing of 1000, page 0 stands at -1000
        // and the holder moves to 1000 to show it.
        holderPointsX[static_cast<size_t>(p)] = -holderSpacing * (static_cast<float>(p) - static_cast<float>(pages - 1) / 2.0f);
        holder->transform()->SetLocalPosition({-holderPointsX[static_cast<size_t>(p)], 0, 0});
    }
    // The current song got no entry, for example because there are no songs, so the first page
    // opens.
    if (currPage < 0) currPage = 0;
    for (int p = 0; p < pages; ++p)
        if (engine::Transform* h = songFieldHolders[static_cast<size_t>(p)].Get()) h->gameObject()->SetActive(p == currPage);
}

// Drops the old placement: the transform ends up at its new parent's origin, whatever its position
// was before.
void MusicSelection::SetParent(engine::Transform* tr, engine::Transform* pr) {
    if (!tr) return;
    tr->SetParent(pr, false);
    tr->SetLocalScale({1, 1, 0});
    tr->SetLocalPosition(glm::vec3(0.0f));
}

// ---- Index maps -------------------------------------------------------------------------

int MusicSelection::CategoryEntryIndex(int s) const {
    // Maps a song to its entry on its category page by adding up the pages before it. Take songs
    // of the categories Pop, EDM, Pop with nothing dropped and Pop listed first: "All" has 3
    // entries and Pop has 2. Song 2 is the second Pop song, so its entry is 3 + 1 = 4; song 1 gets
    // 3 + 2 + 0 = 5. The result is -1 for a bad index or a category without a page.
    if (s < 0 || s >= static_cast<int>(allSongs.size())) return -1;
    const PossibleTypes cat = allSongs[static_cast<size_t>(s)].category;
    int sum = 0;
    for (int p = catsBeforeSongTypes; p < catsBeforeSongTypes + static_cast<int>(types.size()); ++p) {
        // Adds the size of the page before p, so on a match the sum is the index at which page p
        // begins.
        sum += p - 1 < static_cast<int>(numberOfSongsInCat.size()) ? numberOfSongsInCat[static_cast<size_t>(p - 1)] : 0;
        if (types[static_cast<size_t>(p - catsBeforeSongTypes)] != cat) continue;
        int before = 0;
        for (int j = 0; j < s; ++j)
            if (allSongs[static_cast<size_t>(j)].category == cat && !Dropped(j)) ++before;
        return sum + before;
    }
    return -1;
}

// The current song's second entry, the one on its category page; callers must allow for -1.
int MusicSelection::OtherIndex() const { return CategoryEntryIndex(currItem); }

// The entry of a song on the page now shown. Page 0 is in song order, so there the song's index is
// already the answer.
int MusicSelection::GlobalsItemIndexOfUniqueIdentifier(int index) const {
    return currPage == 0 ? index : CategoryEntryIndex(index);
}

// ---- Selection and purchase -------------------------------------------------------------

void MusicSelection::DecideOnCost(int itemIndex, int costIndex) {
    // The base class handles the price tag. An owned song also gets its tick here, in the won
    // style if Mess reports the song as ended.
    ItemMenu::DecideOnCost(itemIndex, costIndex);
    if (!ValidItem(itemIndex) || !allItems[static_cast<size_t>(itemIndex)].bought) return;
    if (costIndex < 0 || costIndex >= static_cast<int>(songFields.size())) return;
    SongField* f = songFields[static_cast<size_t>(costIndex)].Get();
    if (!f || !f->tick) return;
    f->tick->gameObject()->SetActive(true);
    if (Mess::instance && Mess::instance->SongEnded(itemIndex)) f->SetWonTick();
}

// Replaces a placeholder's data once its song is known. The index stays, so the buttons and the
// item keep pointing to it. Dropped songs and bad indices are ignored.
void MusicSelection::JoinSong(int s, const Song& song) {
    if (s < 0 || s >= static_cast<int>(allSongs.size()) || Dropped(s)) return;
    allSongs[static_cast<size_t>(s)] = song;
    // With its real ID in place, ItemMenu::Save no longer skips the item as pending.
    if (ValidItem(s)) allItems[static_cast<size_t>(s)].saveID = song.saveID;
    // The song can have an entry on more than one page, so the search does not stop at the first
    // match.
    for (size_t c = 0; c < songFields.size(); ++c) {
        SongField* field = songFields[c].Get();
        if (!field || field->song != s) continue;
        if (SongCover* cover = field->coverImage.Get()) {
            cover->SetSong(song.name, song.category);
            Spin(cover->gameObject(), song.bpm);
        }
        if (engine::Text* t = field->nameText.Get()) t->text = song.name;
        DecideOnCost(s, static_cast<int>(c));  // its tick, now that its progress can be read
    }
    if (s == currItem) ApplyCurrentQuietly();
}

// Takes a song out of sight without erasing it: allSongs, allItems and the buttons refer to songs
// by index, and erasing one would shift those after it. A second call for the same song does
// nothing.
void MusicSelection::DropSong(int s) {
    if (s < 0 || s >= static_cast<int>(allSongs.size()) || Dropped(s)) return;
    dropped.insert(s);
    for (size_t p = 0; p < songFieldHolders.size(); ++p) {
        engine::Transform* holder = songFieldHolders[p].Get();
        bool below = false;
        for (auto& f : songFields) {
            SongField* field = f.Get();
            // Only entries of this page count. They come in order from top to bottom, so those met
            // after the dropped song are the ones to move up one row.
            if (!field || field->transform()->parent() != holder) continue;
            if (field->song == s) {
                field->gameObject()->SetActive(false);
                below = true;
                if (p < numberOfSongsInCat.size()) --numberOfSongsInCat[p];
                // The page has become one row shorter; OnScreenResized turns this into the new
                // content height.
                if (p < lowestPosition.size()) lowestPosition[p].y += entrySpacing;
            } else if (below) {
                MoveY(field->transform(), entrySpacing);
            }
        }
    }
    OnScreenResized();
    // When the current song goes, the first one left takes its place. If none is left, currItem
    // stays as it is.
    if (s != currItem) return;
    for (int i = 0; i < static_cast<int>(allSongs.size()); ++i)
        if (!Dropped(i)) {
            currItem = i;
            break;
        }
    ApplyCurrentQuietly();
}

// Brings sound, title and placing in line with currItem without leaving the menu or moving a
// cover. While a game is playing it does nothing, so the running song is not exchanged.
void MusicSelection::ApplyCurrentQuietly() {
    if (!ValidItem(currItem) || currItem >= static_cast<int>(allSongs.size())) return;
    if (Mess::instance && Mess::instance->isPlaying) return;
    const Song& song = allSongs[static_cast<size_t>(currItem)];
    if (AudioHandler::instance) AudioHandler::instance->OnSongChanged(song);
    if (engine::Text* t = songName.Get()) t->text = song.name;
    if (PlacingHandler::instance) PlacingHandler::instance->ReAdaptToBeat();
}

// Returns true when the song cannot be used yet, after posting a notice that tells failed songs
// from those still in preparation. Callers stop on true.
bool MusicSelection::RefuseUnready(int index) const {
    if (SongReadiness::Ready(index)) return false;
    NoticeBoard::Post(SongReadiness::Failed(index) ? SongReadiness::failedText : SongReadiness::notReadyText);
    return true;
}

void MusicSelection::SelectItem(int index) {
    if (!canSelect || RefuseUnready(index)) return;
    // Worked out before the base call, because that may overwrite currItem and the comparison
    // would then find no change. Choosing the current song again needs no flight.
    refreshCover = index != currItem && (!justPurchased || startAfterPurchase);
    ItemMenu::SelectItem(index);
}

void MusicSelection::ApplyItem() {
    // The first call comes from ItemMenu::Start and is let through whatever canSelect says. After
    // that, a menu already on its way out ignores further calls.
    if (!canSelect && !firstTime) return;
    if (!ValidItem(currItem) || currItem >= static_cast<int>(allSongs.size())) return;
    Mess* mess = Mess::instance;
    // Loads one value per item, so it has to wait until allItems is filled.
    if (firstTime && mess) mess->songsEnded = Zandor::inte(static_cast<int>(allItems.size()), "songEnded");
    const Song& song = allSongs[static_cast<size_t>(currItem)];
    if (AudioHandler::instance) AudioHandler::instance->OnSongChanged(song);
    if (engine::Text* t = songName.Get()) t->text = song.name;
    // At start-up only the sound and the title are set; the flight and the fade-out below are for
    // a player's choice.
    if (firstTime) {
        firstTime = false;
        return;
    }
    // A song just bought starts the game only if startAfterPurchase is set; an owned song always
    // goes on.
    const bool proceed = justPurchased ? startAfterPurchase : true;
    TopCover* top = TopOf(topCover.Get());
    if (refreshCover) {
        StartCoverFlight();
        // The menu stays open, so the old top cover fades while the new one flies in. Update
        // restores its colour at the landing.
        if (!proceed && top) top->FadeMyselfOut();
        refreshCover = false;
    }
    // Plays the click and restarts the page animation towards the page already chosen, from
    // wherever its parts stand now.
    SelectCategory(currPage);
    if (!proceed) {
        justPurchased = false;
        return;
    }
    // Set before the top cover fades: the callback from ResetTopCover closes the menu only while
    // this is true, and Update then leaves the cover's colour alone.
    menuIsFadingOut = true;
    if (top) {
        engine::Handle<TopCover> t(top);
        // Waits as long as a cover flight takes, so the new cover has arrived before the top one
        // fades.
        top->waitForSeconds(newCoverAnimTime, {[t] { if (t) t->FadeMyselfOut(); }, [t] { if (t) t->FadeShadows(); }});
    }
    if (engine::Animator* a = anim.Get()) a->SetTrigger("Out");
    for (auto& f : songFields)
        if (f && f->anim) f->anim->SetTrigger("Out");
    // Stays false until Clear, so a second click cannot start the song again during the fade.
    canSelect = false;
    SetPressable(false);
    if (RunScreens* s = screens.Get()) s->OpenWorldScreen(song.name);
    if (PlacingHandler::instance) PlacingHandler::instance->ReAdaptToBeat();
}

void MusicSelection::ApplyPurchase() {
    // Sets currItem to the bought song, so OtherIndex has to be asked afterwards. It hides only
    // the tag at the song's own index, the one on page 0.
    ItemMenu::ApplyPurchase();
    const int other = OtherIndex();
    if (other >= 0 && other < static_cast<int>(costs.size()))
        if (engine::GameObject* c = costs[static_cast<size_t>(other)].Get()) c->SetActive(false);
    // Ticks both entries, so the song also shows as owned after a change of page.
    for (int i : {currItem, other}) {
        if (i < 0 || i >= static_cast<int>(songFields.size())) continue;
        if (SongField* f = songFields[static_cast<size_t>(i)].Get(); f && f->tick) f->tick->gameObject()->SetActive(true);
    }
}

void MusicSelection::JustApplyThatDamnItem(int) {
    // The current song may still be in preparation, as this path does not pass through SelectItem
    // and its check.
    if (RefuseUnready(currItem)) return;
    ApplyItem();
}

// Marks the current song as won on both its entries; an index of -1 or past the end is passed
// over.
void MusicSelection::SetTicks() {
    for (int i : {currItem, OtherIndex()}) {
        if (i < 0 || i >= static_cast<int>(songFields.size())) continue;
        if (SongField* f = songFields[static_cast<size_t>(i)].Get()) f->SetWonTick();
    }
}

// ---- Tab strip and holders --------------------------------------------------------------

// The entries shown on the page, in order (an entry whose song went is left out).
void MusicSelection::StepKeyFocus(int dir) {
    if (currPage < 0 || currPage >= static_cast<int>(songFieldHolders.size())) return;
    const engine::Transform* holder = songFieldHolders[static_cast<size_t>(currPage)].Get();
    std::vector<SongField*> shown;
    // The parent tells which page an entry is on, and a dropped song's entry is inactive and falls
    // out here.
    for (auto& h : songFields)
        if (SongField* f = h.Get(); f && holder && f->transform()->parent() == holder && f->gameObject()->activeSelf())
            shown.push_back(f);
    const int n = static_cast<int>(shown.size());
    if (n <= 0) return;
    // The first step only shows the ring, on the current song or else on the first entry; the
    // direction counts from the second step on.
    if (keyFocus < 0) {
        keyFocus = 0;
        for (int k = 0; k < n; ++k)
            if (auto* bf = shown[static_cast<size_t>(k)]->gameObject()->GetComponent<ButtonField>(); bf && bf->index == currItem)
                keyFocus = k;
    } else {
        // Stops at both ends instead of wrapping round.
        keyFocus = std::clamp(keyFocus + dir, 0, n - 1);
    }
    SongField* f = shown[static_cast<size_t>(keyFocus)];
    if (engine::RectTransform* ring = focusRing.Get(); ring && f) {
        ring->SetParent(f->transform(), false);  // keeps its place at the entry's left edge
        ring->SetAsLastSibling();
        ring->gameObject()->SetActive(true);
    }
    if (engine::ScrollRect* sr = scrollRect.Get()) {
        sr->StopMovement();
        // 1 is the top of the list and 0 the bottom. The second of five entries gives 1 - 1/4 =
        // 0.75; a single entry gives 1, which also avoids dividing by zero.
        sr->SetVerticalNormalizedPosition(n > 1 ? 1.0f - static_cast<float>(keyFocus) / static_cast<float>(n - 1) : 1.0f);
    }
}

// Presses the button of the entry the ring hangs on, so a key takes the same path as a click.
// False means that no visible focus was there to press.
bool MusicSelection::PickKeyFocus() {
    if (keyFocus < 0 || !focusRing || !focusRing->gameObject()->activeInHierarchy()) return false;
    auto* bf = focusRing->parent() ? focusRing->parent()->gameObject()->GetComponent<ButtonField>() : nullptr;
    if (!bf) return false;
    bf->Press();
    return true;
}

void MusicSelection::ClearKeyFocus() {
    // -1 means no focus, so the next step starts again from the current song.
    keyFocus = -1;
    if (engine::RectTransform* ring = focusRing.Get()) ring->gameObject()->SetActive(false);
}

// Starts the slide to a page and leaves the movement to Update. The starting values are read from
// where things stand now, so a switch made during another one goes on without a jump.
void MusicSelection::SelectCategory(int index) {
    if (InWorldScreen()) return;
    if (index < 0 || index >= static_cast<int>(songFieldHolders.size())) return;
    // The ring hangs on an entry of the old page and would slide away with it.
    if (index != currPage) ClearKeyFocus();
    if (AudioHandler::instance) AudioHandler::instance->PlayClick();
    currT = 0;
    isMoving = true;
    if (engine::RectTransform* wb = whiteBar.Get()) {
        wbStartX = wb->localPosition().x;
        wbStartWidth = wb->rectSize().x;
    }
    if (allHolders) ahStartX = allHolders->localPosition().x;
    if (scrollContainer) {
        scStartHeight = scrollContainer->rectSize().y;
        scStartY = scrollContainer->localPosition().y;
    }
    startYBorder = currYBorder;
    // Has to come before currPage changes, since it needs the old page's resting height.
    if (currPage >= 0 && currPage < static_cast<int>(topYs.size())) startTopY = topYs[static_cast<size_t>(currPage)];
    currPage = index;
    // Shows each page between the old and the new one, because they pass through view during the
    // slide. Update hides them again at its end.
    SetHolders(true, false);
}

// Switches pages on or off, leaving out the one it starts from. With lastIndex 0 and currPage 2,
// showing turns on pages 1 and 2. With all set, it switches every page except the starting one,
// which when hiding is currPage.
void MusicSelection::SetHolders(bool active, bool all) {
    const int count = static_cast<int>(songFieldHolders.size());
    auto set = [&](int i) {
        if (i < 0 || i >= count) return;
        if (engine::Transform* h = songFieldHolders[static_cast<size_t>(i)].Get()) h->gameObject()->SetActive(active);
    };
    const int from = active ? lastIndex : currPage;
    if (all) {
        for (int i = 0; i < count; ++i)
            if (i != from) set(i);
        return;
    }
    const int to = active ? currPage : lastIndex;
    const int dir = to > from ? 1 : -1;
    for (int i = from; i != to;) {
        i += dir;
        set(i);
    }
}

// ---- Screen-size layout -----------------------------------------------------------------

void MusicSelection::OnScreenResized() {
    const bool wide = static_cast<float>(engine::Screen::height) / static_cast<float>(engine::Screen::width) < wideRatio;
    // The moves are applied once per change between tall and wide screens, so repeated
    // resize events do not push the header further each time.
    if (wide != wideMovesApplied) {
        const float sign = wide ? -1.0f : 1.0f;
        MoveY(line.Get(), 80 * sign);
        // A stuck header hangs under the canvas, so its position says nothing about its rest and
        // only the remembered value is shifted. ResetPosition at the end puts the header back
        // there.
        if (line) linePositionWithoutBorder = glm::vec2(overBorder ? linePositionWithoutBorder + glm::vec2(0, 80 * sign) : glm::vec2(line->localPosition()));
        if (songName) MoveY(songName->transform(), 40 * sign);
        if (!bfsForStartingGame.empty() && bfsForStartingGame[0]) MoveY(bfsForStartingGame[0]->transform(), 48 * sign);
        for (auto& f : songFields)
            if (f) MoveY(f->transform(), 80 * sign);
        wideMovesApplied = wide;
    }
    engine::Canvas* c = canvas.Get();
    if (c) c->FitToScreen();
    const float scale = c ? c->scaleFactor() : 1.0f;
    // The screen in canvas units: 1080 by 1920 pixels at a scale of 1.5 become 720 by 1280. The
    // layout below is in these units.
    vaSize = glm::vec2(static_cast<float>(engine::Screen::width), static_cast<float>(engine::Screen::height)) / scale;
    if (VirtualAnchorer* va = virtualAnchorer.Get()) va->SetSize(vaSize);
    const size_t pages = lowestPosition.size();
    scrollContainerHeights.assign(pages, 0.0f);
    topYs.assign(pages, 0.0f);
    allYBordersForText.assign(pages, 0.0f);
    // How far below the content's top the entries' parent stands: the screen's middle at rest,
    // unless the scene pins the parent to the content's top at a fixed depth (tall phones then
    // keep the cover near the top). Heights and the header's threshold count from there.
    float parentDepth = vaSize.y / 2;
    if (auto* pr = dynamic_cast<engine::RectTransform*>(parent.Get()); pr && pr->anchorMin().y == 1.0f && pr->anchorMax().y == 1.0f)
        parentDepth = -pr->anchoredPosition().y;
    // The header's height over the screen's middle when nothing is scrolled. With the parent at
    // middle depth this is simply the header's own y.
    const float headerRestY = vaSize.y / 2 - parentDepth + linePositionWithoutBorder.y;
    const float h = (typeText ? typeText->preferredHeight() : 0.0f) + 120.0f;
    const float e = h / 2;
    const float t = typeText ? typeText->transform()->localPosition().y : 0.0f;
    // The stuck header, the point it sticks at and the mask's top all stand lower by `below`,
    // so the header clears the floating balances and no entry slides under them.
    const float lineHalf = line ? line->sizeDelta().y / 2 : 0.0f;
    const float below = std::max(0.0f, UiBuild::balancesBandDepth + UiBuild::balancesBandGap - (e + 0.85f * t - lineHalf));
    // How far the content scrolls up from its rest before the header sticks. Every page is long
    // enough to scroll that far, so the header sticks on a short list as on a long one.
    const float stickWay = vaSize.y / 2 - (e + (headerRestY + 0.85f * t)) - below;
    const float leastHeight = vaSize.y + (line ? std::max(0.0f, stickWay) : 0.0f);
    for (size_t i = 0; i < pages; ++i) {
        // Long enough for the last row, but not shorter than the header's way needs. With a parent
        // depth of 640 and a lowest position of -1500 the height is 2140.
        scrollContainerHeights[i] = std::max(leastHeight, parentDepth - lowestPosition[i].y);
        // The content's resting y, at which its top meets the top of the view. A height of 2140 in
        // a view of 1280 gives -430.
        topYs[i] = (vaSize.y - scrollContainerHeights[i]) / 2;
    }
    linePositionInBorder = {0.0f, vaSize.y / 2 - (e + 0.85f * t) - below};
    // The mask's top edge: the text section's depth, or the stuck header's lower edge when that
    // lies deeper, so no entry shows through the header's translucent band.
    const float maskTop = std::max(h, e + 0.85f * t + lineHalf) + below;
    // The scroll position at which the header sticks on each page; a resting y of -430 and a way
    // of 410 give -20.
    for (size_t i = 0; i < pages; ++i) allYBordersForText[i] = topYs[i] + stickWay;
    for (TopPart& part : topParts) {
        engine::RectTransform* r = part.leading.Get();
        if (!r) continue;
        // The leading edge's height over parent's pivot, through the rects between.
        float y = part.fromMiddle ? 0.0f : r->rectSize().y * (1.0f - r->pivot().y);
        // Stops at parent, or at the root if the part does not hang below it.
        for (engine::Transform* step = r; step && step != parent.Get(); step = step->parent()) y += step->localPosition().y;
        // The distance scrolled when the part's edge reaches the balances' band. With a depth of
        // 640, y = 300 and a band of 100 it is 240. The minimum of 1 keeps FadeTopParts from
        // dividing by zero.
        part.fadeEnd = std::max(1.0f, parentDepth - y - UiBuild::balancesBandDepth);
    }
    if (scrollContainer && currPage < static_cast<int>(pages)) scrollContainer->SetSizeWithCurrentAnchors(1, scrollContainerHeights[static_cast<size_t>(currPage)]);
    if (StaticMask* m = StaticMask::instance; m && currPage < static_cast<int>(pages))
        m->Initialize(scrollContainer.Get(), topYs[static_cast<size_t>(currPage)], maskTop);
    // Relies on the heights and borders just computed. As a result, each layout pass also takes
    // the list back to its top.
    ResetPosition();
}

void MusicSelection::ResetPosition() {
    if (currPage < 0 || currPage >= static_cast<int>(topYs.size())) return;
    // The opposite of the content's y, which equals half of the content's height less the view's;
    // Update sets the same value while the height changes.
    if (VirtualAnchorer* va = virtualAnchorer.Get()) va->SetY(-topYs[static_cast<size_t>(currPage)]);
    if (engine::RectTransform* sc = scrollContainer.Get()) sc->SetLocalPosition({sc->localPosition().x, topYs[static_cast<size_t>(currPage)], 0});
    if (engine::ScrollRect* s = scrollRect.Get()) s->StopMovement();
    // The new border has to be in place for the next Update, which compares it with the content's
    // y to stick the header.
    currYBorder = allYBordersForText[static_cast<size_t>(currPage)];
    EraseBorder();
    FadeTopParts();
}

// Fades the parts above the list by the distance scrolled from rest. With fadeEnd 240 and a fade
// length of 100, a part is solid up to 140, half visible at 190 and gone at 240.
void MusicSelection::FadeTopParts() {
    if (currPage < 0 || currPage >= static_cast<int>(topYs.size())) return;
    const float scrolled = ContentY() - topYs[static_cast<size_t>(currPage)];
    for (TopPart& part : topParts) {
        engine::CanvasGroup* group = part.group.Get();
        if (!group) continue;
        // A part close to the band gets a shorter fade, so it is still fully visible at rest.
        const float length = std::min(topPartFadeLength, part.fadeEnd);
        group->alpha = 1.0f - SmoothStep(0.0f, 1.0f, (scrolled - (part.fadeEnd - length)) / length);
        // A part less than half visible lets touches through to what lies behind it.
        group->blocksRaycasts = group->alpha >= 0.5f;
    }
}

float MusicSelection::ContentY() const { return scrollContainer ? scrollContainer->localPosition().y : 0.0f; }

void MusicSelection::DoBorder() {
    overBorder = true;
    engine::RectTransform* l = line.Get();
    if (!l) return;
    // Moved out of the scrolled content, so scrolling no longer carries the header along. Its
    // position is then set in the canvas's space.
    if (engine::Canvas* c = canvas.Get()) l->SetParent(c->transform(), true);
    l->SetLocalPosition({linePositionInBorder.x, linePositionInBorder.y, 0});
    if (StaticMask* m = StaticMask::instance) m->SetMask(true);
}

void MusicSelection::EraseBorder() {
    overBorder = false;
    // The parent comes first, because the resting position is measured in that parent's space.
    SetLineUsualParent();
    if (engine::RectTransform* l = line.Get()) l->SetLocalPosition({linePositionWithoutBorder.x, linePositionWithoutBorder.y, 0});
    if (StaticMask* m = StaticMask::instance) m->SetMask(false);
}

void MusicSelection::SetLineUsualParent() {
    // Does nothing if the header already hangs there, as it does on each reset while it is not
    // stuck.
    if (engine::RectTransform* l = line.Get(); l && parent && l->parent() != parent.Get()) l->SetParent(parent.Get(), true);
}

// ---- Every frame ------------------------------------------------------------------------

float MusicSelection::SmoothStep(float a, float b, float t) {
    // Progress past 1 is held at the end, so an animation lands exactly on b even when a frame
    // overshoots. From 0 to 10, a progress of 0.25 gives 1.5625: slow at first, fastest in the
    // middle.
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * (3 * t * t - 2 * t * t * t);
}

void MusicSelection::Update() {
    // Real time, so the menu's animations do not depend on the game's time scale.
    const float dt = engine::Time::unscaledDeltaTime;
    for (auto& f : songFields)
        if (SongField* field = f.Get()) field->ShowPreparation(SongReadiness::Ready(field->song), SongReadiness::Progress(field->song));
    if (isMoving && currPage >= 0 && currPage < static_cast<int>(topYs.size())) {
        // The lower bound keeps a duration of zero from dividing by zero; the move then ends on
        // the next frame.
        currT += dt / std::max(categorySwitchAnimTime, 1e-4f);
        const size_t p = static_cast<size_t>(currPage);
        if (engine::RectTransform* wb = whiteBar.Get()) {
            wb->SetLocalPosition({SmoothStep(wbStartX, whiteBarPointsX[p], currT), wb->localPosition().y, 0});
            wb->SetSizeWithCurrentAnchors(0, SmoothStep(wbStartWidth, whiteBarWidths[p], currT));
        }
        if (engine::Transform* ah = allHolders.Get()) ah->SetLocalPosition({SmoothStep(ahStartX, holderPointsX[p], currT), ah->localPosition().y, 0});
        if (engine::RectTransform* sc = scrollContainer.Get()) {
            const float g = SmoothStep(scStartHeight, scrollContainerHeights[p], currT);
            sc->SetSizeWithCurrentAnchors(1, g);
            if (VirtualAnchorer* va = virtualAnchorer.Get()) va->SetY((g - vaSize.y) / 2);
            sc->SetLocalPosition({sc->localPosition().x, SmoothStep(scStartY, topYs[p], currT), 0});
        }
        // Pages differ in height, so the sticking point slides along with the content and the
        // header does not jump at the end.
        currYBorder = SmoothStep(startYBorder, allYBordersForText[p], currT);
        if (StaticMask* m = StaticMask::instance) m->SetScUsualY(SmoothStep(startTopY, topYs[p], currT));
        if (currT >= 1) {
            // Only the page arrived at stays on. lastIndex follows only now, so until then a new
            // switch still counts from the page the slide began on.
            SetHolders(false, true);
            isMoving = false;
            lastIndex = currPage;
        }
    }
    if (newCoverComing) {
        newCoverCurrT += dt / std::max(newCoverAnimTime, 1e-4f);
        if (engine::RectTransform* nc = newCover.Get()) {
            nc->SetLocalPosition({SmoothStep(newCoverStartPos.x, newCoverEndPos.x, newCoverCurrT), SmoothStep(newCoverStartPos.y, newCoverEndPos.y, newCoverCurrT), 0});
            nc->SetLocalScale(glm::vec3(SmoothStep(newCoverStartScale, newCoverEndScale, newCoverCurrT)));
        }
        if (newCoverCurrT >= 1) {
            newCoverComing = false;
            if (engine::GameObject* top = topCover.Get()) {
                // The top cover takes over the song, speed and rotation of the one that flew in,
                // which is then hidden, so the exchange does not show.
                top->SetActive(true);
                if (newCover) top->transform()->SetLocalRotation(newCover->localRotation());
                if (SongCover* c = CoverOf(top); c && ValidItem(currItem)) {
                    const Song& s = allSongs[static_cast<size_t>(currItem)];
                    c->SetSong(s.name, s.category);
                    Spin(top, s.bpm);
                    // Not while the menu is leaving, as that would undo the top cover's fade.
                    if (TopCover* tc = TopOf(top); tc && !menuIsFadingOut) tc->ResetColorToOne();
                }
            }
            if (newCover) newCover->gameObject()->SetActive(false);
        }
    }
    const float y = ContentY();
    // Checked after the page animation, so it compares this frame's content position with this
    // frame's border. Each branch runs once per crossing, since overBorder remembers the state.
    if (!overBorder && currYBorder <= y) DoBorder();
    else if (overBorder && y < currYBorder) EraseBorder();
    FadeTopParts();
    // The scroll view's own event moves the mask while dragged; this covers the page switch
    // and the content set from code.
    if (StaticMask* m = StaticMask::instance) m->UpdateMe();
}

// Puts the flying cover over the chosen entry and starts the movement that Update carries on. The
// position comes from the entry on the shown page, the scale and rotation from the song's entry at
// its own index. If an entry or the flying cover is missing, no flight starts.
void MusicSelection::StartCoverFlight() {
    const int ei = GlobalsItemIndexOfUniqueIdentifier(currItem);
    if (ei < 0 || ei >= static_cast<int>(songFields.size()) || currItem >= static_cast<int>(songFields.size())) return;
    SongField* e = songFields[static_cast<size_t>(ei)].Get();
    SongField* f = songFields[static_cast<size_t>(currItem)].Get();
    engine::RectTransform* nc = newCover.Get();
    if (!e || !f || !nc) return;
    nc->SetLocalPosition({sfCoverOffsetX * e->transform()->localScale().x, e->transform()->localPosition().y, 0});
    newCoverStartPos = glm::vec2(nc->localPosition());
    const float coverScale = f->coverImage ? f->coverImage->transform()->localScale().x : 1.0f;
    newCoverStartScale = f->transform()->localScale().x * coverScale;
    nc->SetLocalScale(glm::vec3(newCoverStartScale));
    newCoverCurrT = 0;
    newCoverComing = true;
    if (SongCover* c = CoverOf(nc->gameObject()); c && ValidItem(currItem)) {
        const Song& s = allSongs[static_cast<size_t>(currItem)];
        c->SetSong(s.name, s.category);
        Spin(nc->gameObject(), s.bpm);
        c->ResetColorToOne();
    }
    // Takes the list cover's current angle, so the picture does not jump as the flight begins.
    if (f->coverImage) nc->SetLocalRotation(f->coverImage->transform()->localRotation());
    nc->gameObject()->SetActive(true);
}

// ---- In and out -------------------------------------------------------------------------

void MusicSelection::ResetTopCover() {
    // Shows the current song on the top cover and installs the callback that closes the menu after
    // the fade.
    SongCover* c = CoverOf(topCover.Get());
    if (!c || !ValidItem(currItem) || currItem >= static_cast<int>(allSongs.size())) return;
    const Song& s = allSongs[static_cast<size_t>(currItem)];
    Spin(c->gameObject(), s.bpm);
    c->SetSong(s.name, s.category);
    if (TopCover* t = TopOf(c->gameObject())) {
        engine::Handle<MusicSelection> self(this);
        // The top cover also fades when a bought song does not start at once. The flag tells the
        // two cases apart, and only a menu that is leaving gets switched off.
        t->onSelfFadeEnded = [self] { if (self && self->menuIsFadingOut) self->OutThroughAnimation(); };
    }
}

// Switching off records just the graphics that were taking touches, and switching on restores
// exactly those. Graphics that took none before are not made pressable by the round trip.
void MusicSelection::SetPressable(bool on) {
    if (on) {
        for (auto& g : unpressed)
            if (engine::Graphic* graphic = g.Get()) graphic->raycastTarget = true;
        unpressed.clear();
        return;
    }
    std::vector<engine::Graphic*> graphics;
    gameObject()->GetComponentsInChildren(graphics, true);
    for (engine::Graphic* g : graphics)
        if (g->raycastTarget) {
            g->raycastTarget = false;
            unpressed.emplace_back(g);
        }
}

// Brings the menu back at its top, with touches restored and the entries' animations triggered. It
// leaves canSelect and menuIsFadingOut as they are; after a song was chosen, Clear must reset them
// before another can be picked.
void MusicSelection::In() {
    ClearKeyFocus();
    SetPressable(true);
    gameObject()->SetActive(true);
    ResetPosition();
    if (engine::Animator* a = anim.Get()) a->SetTrigger("In");
    if (TopCover* c = TopOf(topCover.Get())) c->FadeMyselfIn();
    for (auto& f : songFields) {
        if (!f) continue;
        f->gameObject()->SetActive(true);
        if (f->anim) f->anim->SetTrigger("In");
    }
}

// The last step of leaving, reached when the top cover's fade has ended. The top cover is set up
// for the current song again before the menu is switched off, ready for the next time it comes in.
void MusicSelection::OutThroughAnimation() {
    if (newCover) newCover->gameObject()->SetActive(false);
    ResetTopCover();
    gameObject()->SetActive(false);
}

void MusicSelection::InThroughAnimation() {
    // Only a live world is pictured: back from a shop the still picture is already up and the
    // world switched off, and a new shot would show an empty sky.
    Mess* mess = Mess::instance;
    if (!mess) return;
    engine::GameObject* world = mess->allSceneObjects.Get();
    // A world object that is missing does not stop the picture; only one that is switched off
    // does.
    if (world && !world->activeSelf()) return;
    mess->RequestEmulationScreenshot();
}

// Undoes the two flags ApplyItem sets on leaving; without it SelectItem would refuse each click.
void MusicSelection::Clear() {
    canSelect = true;
    menuIsFadingOut = false;
}

void MusicSelection::Reflect(engine::Reflector& r) {
    ItemMenu::Reflect(r);
    r.Ref("songFields", songFields);
    // Per entry: whether its song is still being prepared (its ring shown) and the ring's fill.
    std::vector<bool> rings;
    std::vector<float> fills;
    for (const auto& f : songFields) {
        rings.push_back(f && f->ring && f->ring->activeSelf());
        // An entry without a fill image reports 1, the same as a full ring.
        fills.push_back(f && f->ringFill ? f->ringFill->fillAmount : 1.0f);
    }
    r.Field("ringsShown", rings);
    r.Field("ringFills", fills);
    r.Field("keyFocus", keyFocus);
    r.Ref("categoryButtons", categoryButtons);
    r.Ref("bfsForStartingGame", bfsForStartingGame);
    r.Field("currPage", currPage);
    r.Field("canSelect", canSelect);
    r.Field("menuIsFadingOut", menuIsFadingOut);
    r.Field("startAfterPurchase", startAfterPurchase);
    r.Field("selectionTypeNames", selectionTypeNames);
    r.Field("numberOfSongsInCat", numberOfSongsInCat);
    r.Field("isMoving", isMoving);
    r.Field("newCoverComing", newCoverComing);
    r.Field("overBorder", overBorder);
    std::vector<float> topAlphas;
    // A part without a group cannot fade, so it is reported as fully visible.
    for (const TopPart& part : topParts) topAlphas.push_back(part.group ? part.group->alpha : 1.0f);
    r.Field("topPartAlphas", topAlphas);
    r.Field("lastIndex", lastIndex);
    r.Field("currYBorder", currYBorder);
    r.Field("topYs", topYs);
    r.Field("scrollContainerHeights", scrollContainerHeights);
    r.Field("vaSize", vaSize);
    std::vector<std::string> names;
    for (const Song& s : allSongs) names.push_back(s.name);
    r.Field("songs", names);
    r.Field("dropped", std::vector<int>(dropped.begin(), dropped.end()));
}

}  // namespace game
