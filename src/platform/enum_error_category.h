#pragma once
// An error category for a layer's own failures, kept as an enum: the
// category's name, and the words for each value of the enum.

#include <string>
#include <system_error>

namespace kaldrex {

template <typename Enum>
class EnumErrorCategory final : public std::error_category {
 public:
  // describe gives the words for a value; it is also asked about values the
  // enum does not name, and should answer those too.
  using Describe = const char* (*)(Enum value);

  constexpr EnumErrorCategory(const char* name, Describe describe) noexcept : Name_(name), Describe_(describe) {}

  const char* name() const noexcept override { return Name_; }
  std::string message(int condition) const override { return Describe_(static_cast<Enum>(condition)); }

  std::error_code Make(Enum value) const { return {static_cast<int>(value), *this}; }

 private:
  const char* Name_;
  Describe Describe_;
};

}  // namespace kaldrex
