#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "app/cli.h"

int main(int argc, char **argv)
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        exe = std::filesystem::absolute(argv[0], ec);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::ios::sync_with_stdio(false);
    const int status = tongyin::cli::run(args, std::cout, std::cerr, exe.parent_path().string());
    std::cout.flush();
    return status;
}
