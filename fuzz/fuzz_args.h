// A fuzzer's input as a command line: the bytes split at NUL into arguments after the program's
// name, at most `most` of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

struct Args {
    std::vector<std::string> words;
    std::vector<char*> argv;

    Args(const char* program, const std::uint8_t* data, std::size_t size, std::size_t most = 8)
    {
        words.emplace_back(program);
        std::string word;
        for (std::size_t i = 0; i < size && words.size() <= most; ++i) {
            if (data[i] == 0) {
                words.push_back(word);
                word.clear();
            } else {
                word += static_cast<char>(data[i]);
            }
        }
        if (words.size() <= most && (size == 0 || data[size - 1] != 0) && size > 0)
            words.push_back(word);
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
    }

    int argc() const { return static_cast<int>(argv.size() - 1); }
};

}  // namespace fuzzing
