#pragma once

#include <string>

#include <gtest/gtest.h>

namespace velorin::test {

// Names each case of a parameterised test by its parameter's name field:
//   INSTANTIATE_TEST_SUITE_P(Levels, LevelTest, testing::Values(...), CaseName());
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& case_info) const {
        return case_info.param.name;
    }
};

}  // namespace velorin::test
