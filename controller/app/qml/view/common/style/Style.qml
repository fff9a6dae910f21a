pragma Singleton
import QtQuick
import "Model"

// The style every page binds to. Three model styles over BaseStyle: the
// QK10's (Model0000Style), the QK20's (Model0001Style) and the QK10
// collaboration edition's (Model0100Style); there is no fourth. The shell
// assigns a newly loaded style to both; backup stays as loaded, so the
// settings view's changes to current can be undone.
QtObject {
    property BaseStyle current: Model0000Style {}
    property BaseStyle backup: Model0000Style {}
}
