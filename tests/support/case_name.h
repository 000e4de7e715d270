#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

// Names parameterised cases after their `name` field, keeping letters and digits only.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& param) const {
        std::string name;
        for (const char* p = param.param.name; *p != 0; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    }
};
