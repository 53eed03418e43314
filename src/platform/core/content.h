#pragma once
// The game's content as a service of the engine: the folder it is read from and each piece
// read from it (the levels, the garage's cars and drivers, the named materials and textures),
// made on first use and kept for as long as the Content lives. The GameHost owns the game's
// and provides it to its engine; an engine that was given none makes one of its own, on the
// content folder, the first time it is asked. So two hosts never share what they read, and a
// test that wants other content gives its engine a Content of its own.
#include <filesystem>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "platform/core/content_dir.h"

namespace ht {

class Engine;

class Content {
public:
    explicit Content(std::filesystem::path dir = contentDir()) : dir_(std::move(dir)) {}
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;

    [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }

    // The piece of type T: `make(*this)` builds it the first time, later calls get the same one.
    // `make` may itself ask for other pieces.
    template <class T, class Make> T& get(Make&& make) {
        const std::type_index key(typeid(T));
        if (auto it = pieces_.find(key); it != pieces_.end()) return *static_cast<T*>(it->second.get());
        auto made = std::make_shared<T>(make(*this));
        T& piece = *made;
        pieces_[key] = std::move(made);
        return piece;
    }

private:
    std::filesystem::path dir_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> pieces_;
};

// The engine's Content: the one provided to it, else one it makes (and owns) now.
[[nodiscard]] Content& content(Engine& engine);

} // namespace ht
