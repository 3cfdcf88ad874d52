// Key file errors in words a user can act on.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "KeyFile.h"

namespace kakuren {

namespace {

std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

int Digits(const KeyFileStatus& s) {
    return s.entry < CCodeTable::BYTE_PAIR_COUNT ? 2 : 4;
}

std::string JapaneseReason(int error) {
    switch (error) {
        case ENOENT:
            return "ファイルが見つかりません。";
        case EACCES:
        case EPERM:
            return "アクセスが許可されていません。";
        case EISDIR:
            return "フォルダーです。ファイルを選んでください。";
        case ENOTDIR:
            return "パスの途中がフォルダーではありません。";
        case ENOSPC:
            return "ディスクの空きが足りません。";
        case EDQUOT:
            return "ディスクの割り当て量を超えました。";
        case EFBIG:
            return "ファイルの大きさの上限を超えました。";
        case EROFS:
            return "読み取り専用のファイルシステムです。";
        case EIO:
            return "入出力エラーが起きました。";
        default:
            return std::string("システムエラー: ") + std::strerror(error);
    }
}

}  // namespace

std::string DescribeEnglish(const KeyFileStatus& s, const std::string& path) {
    using Code = KeyFileStatus::Code;
    switch (s.code) {
        case Code::Ok:
            return path + ": ok";
        case Code::OpenFailed:
            return path + ": cannot open: " + std::strerror(s.osError);
        case Code::ReadFailed:
            return path + ": cannot read: " + std::strerror(s.osError);
        case Code::TooShort:
            return path + ": not a key file: " + std::to_string(s.size) +
                   " bytes, a key file has " + std::to_string(KEY_FILE_SIZE);
        case Code::BadValue:
            return path + ": damaged key: entry " + std::to_string(s.entry) + " (offset " +
                   Hex(static_cast<std::uint32_t>(s.offset), 3) + ") holds " +
                   Hex(s.value, Digits(s)) +
                   ", which is not a character of its half of the code set";
        case Code::Duplicate:
            return path + ": damaged key: entry " + std::to_string(s.entry) + " (offset " +
                   Hex(static_cast<std::uint32_t>(s.offset), 3) + ") holds " +
                   Hex(s.value, Digits(s)) + ", already held by entry " +
                   std::to_string(s.otherEntry);
        case Code::ReadOnly:
            return path + ": the file is read-only; it was not replaced";
        case Code::WriteFailed:
            return path + ": cannot write: " + std::strerror(s.osError);
    }
    return path;
}

std::string DescribeJapanese(const KeyFileStatus& s, const std::string& path) {
    using Code = KeyFileStatus::Code;
    const std::string file = "鍵ファイル「" + path + "」";
    switch (s.code) {
        case Code::Ok:
            return file;
        case Code::OpenFailed:
            return file + "を開けません。\n" + JapaneseReason(s.osError);
        case Code::ReadFailed:
            return file + "を読み込めません。\n" + JapaneseReason(s.osError);
        case Code::TooShort:
            return file + "は鍵ファイルではありません。\n大きさが " + std::to_string(s.size) +
                   " バイトです（鍵ファイルは " + std::to_string(KEY_FILE_SIZE) + " バイト）。";
        case Code::BadValue:
            return file + "は壊れています。\n位置 " + Hex(static_cast<std::uint32_t>(s.offset), 3) +
                   " の値 " + Hex(s.value, Digits(s)) + " は暗号コード表にない文字です。";
        case Code::Duplicate:
            return file + "は壊れています。\n位置 " + Hex(static_cast<std::uint32_t>(s.offset), 3) +
                   " の値 " + Hex(s.value, Digits(s)) + " が二度使われています。";
        case Code::ReadOnly:
            return file + "は読み取り専用のため、書き換えませんでした。";
        case Code::WriteFailed:
            return file + "に書き込めません。\n" + JapaneseReason(s.osError);
    }
    return file;
}

}  // namespace kakuren
