// A class registry of its own for one test: a fresh temporary folder named by BREVIK_COM_REGISTRY while the
// object lives, so that no test ever reads or writes the user's registry.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <unistd.h>

class TempRegistry {
public:
    TempRegistry() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brevik-com-test-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        if (const char* old = std::getenv("BREVIK_COM_REGISTRY")) previous_ = old;
        setenv("BREVIK_COM_REGISTRY", folder().c_str(), 1);
    }
    ~TempRegistry() {
        if (previous_)
            setenv("BREVIK_COM_REGISTRY", previous_->c_str(), 1);
        else
            unsetenv("BREVIK_COM_REGISTRY");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    // The registry folder (made on first write); root() is a scratch folder beside it.
    std::filesystem::path folder() const { return root_ / "registry"; }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::optional<std::string> previous_;
};
