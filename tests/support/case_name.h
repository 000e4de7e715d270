#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

// A test name made from a text: its letters, digits and underscores, each word after the first starting
// with a capital ("fine up 4" gives "fineUp4").
inline std::string IdentifierOf(const std::string& text) {
    std::string name;
    bool wordStarts = false;
    for (const char c : text) {
        const unsigned char code = static_cast<unsigned char>(c);
        if (!std::isalnum(code) && c != '_') {
            wordStarts = !name.empty();
            continue;
        }
        name += wordStarts ? char(std::toupper(code)) : c;
        wordStarts = false;
    }
    return name;
}

// Names parameterised cases after their `name` field.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& param) const {
        return IdentifierOf(param.param.name);
    }
};

// Names parameterised cases after what Describe(row) says of them, for tables whose rows are their
// values; Describe stands beside the row's type, and its PrintTo prints the same.
struct DescribedCaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& param) const {
        return IdentifierOf(Describe(param.param));
    }
};
