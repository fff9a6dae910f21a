import QtQuick

GuideTagsShellTestCase {
    name: "GuideTagsOnPagesJapanese"
    language: "ja_JP"
}
