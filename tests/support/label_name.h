#pragma once

#include <string>

#include <gtest/gtest.h>

namespace velorin::test {

// Names each case of a parameterised test after its parameter's label field.
struct LabelName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& case_info) const {
        return case_info.param.label;
    }
};

}  // namespace velorin::test
