// The command-line tests' frame: tongyin-cli run in-process on a list of arguments, with a
// temporary folder standing for the program's own (the data it finds beside itself).
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "support/testsupport.h"

namespace tongyin::test {

class CliTest : public ::testing::Test {
protected:
    struct Result {
        int status;
        std::string out;
        std::string err;
    };
    Result run(const std::vector<std::string> &args, const cli::Limits &limits = {})
    {
        std::ostringstream out, err;
        const int status = cli::run(args, out, err, dir_.path().string(), limits);
        return {status, out.str(), err.str()};
    }
    std::string path(const char *name) const { return (dir_ / name).string(); }
    TempDir dir_;
};

}  // namespace tongyin::test
