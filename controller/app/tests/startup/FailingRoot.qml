import QtQuick
import vqkapp.missing 1.0

// A root that cannot be created: its module does not exist.
Window {
    visible: true
}
