import QtQuick

GuideTagsShellTestCase {
    name: "GuideTagsOnPagesEnglish"
    language: "en_US"
}
