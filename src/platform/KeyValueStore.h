// The persistent store of saved progress: ints and floats under string keys.
// Changes stay in memory until Save(); Snapshot() shows what the next save would write.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace platform {

class KeyValueStore {
public:
    virtual ~KeyValueStore();

    // A key that is absent, or holds the other type, reads as the default.
    virtual int GetInt(const std::string& key, int defaultValue = 0) const = 0;
    virtual float GetFloat(const std::string& key, float defaultValue = 0.0f) const = 0;
    // Setting a key gives it the setter's type, replacing a value of the other type.
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    // Writes the contents to disk; false (with a log line) when that failed.
    virtual bool Save() = 0;
    // The errno of the step that made the last Save() fail; 0 after a save that landed, or when
    // the store chose not to write (it said why when it was opened).
    virtual int LastSaveError() const { return 0; }
    // {key: value} with ints as JSON integers and floats as JSON floats.
    virtual nlohmann::json Snapshot() const = 0;

    // The JSON number a stored float is written as: the shortest decimal that reads back
    // as the same float, so 0.8f is written 0.8 and not 0.800000011920929.
    static double FloatAsJsonNumber(float value);
};

}  // namespace platform
