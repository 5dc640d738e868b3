// Pictures of windows checked against the ones kept in the tree (tests/reference/),
// which say what a user must see independently of the code that draws it: texts,
// check marks, icons, places and sizes all show there.
//
// A program that links this compares with a fixed font set and environment (the
// fonts of tools/picture_fonts.conf, no user's fontconfig, no icon themes of the
// machine, one time zone), set before anything draws, so that the same pictures come
// out on every Debian 12 machine. Only the picture tests link it.
//
// tools/remake-references makes the references afresh (KELO_REMAKE_REFERENCES=1):
// each picture compared then becomes its reference instead.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kelo_test {

// Whether the PNG at shown looks like the reference of the same file name: the same
// size, and no more than a few pixels apart by more than anti-aliasing noise. On a
// difference the failure says where, and writes beside shown a picture of it
// (<name>.diff.png: the reference, the picture shown, and the pixels that differ in
// red over a pale copy).
::testing::AssertionResult LooksLikeReference(const std::string& shown);

}  // namespace kelo_test
