import QtQuick

GuideTagsShellTestCase {
    name: "GuideTagsOnPagesChinese"
    language: "zh_CN"
}
