// A song written as note and drum patterns (assets/music/*.json): tracks with their
// instruments, chord, bass, arpeggio, melody and drum patterns, and the sections that
// play them. Parsed and checked into a score the engine renders.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/audio/MusicRenderer.h"
#include "game/audio/Song.h"

namespace game {

struct SongPattern {
    std::string name;
    int bpm = 120;
    PossibleTypes category = PossibleTypes::Pop;
    int saveID = 0;
    engine::Score score;

    static constexpr int stepsPerBeat = 4;  // melody lengths count sixteenth notes

    // Parses a whole song; `isEffect` leaves out name, category and saveID. On failure
    // returns nullopt with `error` naming the file, the record and the field.
    static std::optional<SongPattern> Parse(const std::string& text, const std::string& fileName,
                                            std::string& error, bool isEffect = false);
    // The same for a record already parsed; `where` names it in errors ("effects.json: click").
    static std::optional<SongPattern> FromJson(const nlohmann::json& j, const std::string& where,
                                               std::string& error, bool isEffect = false);
    // The General MIDI drum key of a drum name ("kick", "snare", "hat" …), or -1.
    static int DrumKey(const std::string& name);
    // MIDI key of a note name like "C4", "F#3", "Bb5" (C4 = 60), or -1.
    static int NoteKey(const std::string& name);

private:
    // Throws a DataFault (or a json exception) for the first fault.
    static SongPattern Build(const nlohmann::json& j, bool isEffect);
};

}  // namespace game
