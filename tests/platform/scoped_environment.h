// Sets (or unsets) an environment variable for one scope and puts back what was there.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace lumiko::test {

// The constructor saves the variable's current value and then applies the new one, where nullopt
// unsets it. The destructor puts the saved value back, or unsets the variable if it had none.
// Copying is deleted so that the restore happens only once.
class Scoped_Environment {
  public:
    Scoped_Environment(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)) {
        // The value is copied at once because a later setenv may invalidate the pointer that
        // getenv returns.
        if (const char* before = std::getenv(name_.c_str()); before != nullptr) before_ = before;
        set(value);
    }
    Scoped_Environment(const Scoped_Environment&) = delete;
    Scoped_Environment& operator=(const Scoped_Environment&) = delete;
    ~Scoped_Environment() { set(before_); }

    void set(const std::optional<std::string>& value) const {
        if (value) {
            setenv(name_.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

  private:
    std::string name_;
    std::optional<std::string> before_;
};

}  // namespace lumiko::test
