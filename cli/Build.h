#pragma once
// rowsmith-cli build [RECIPE]: every step of a recipe.
#include <CLI/CLI.hpp>

#include <string>

namespace rs::cli {

class BuildCommand {
public:
    explicit BuildCommand(CLI::App& app);
    bool Parsed() const { return sub_->parsed(); }
    // The exit status: 0, 1 when a step failed, 2 for a recipe that cannot be used.
    int Run() const;

private:
    CLI::App* sub_;
    std::string recipe_ = "rowsmith.toml";
    unsigned jobs_ = 0;
    bool force_ = false;
    bool watch_ = false;
};

}  // namespace rs::cli
