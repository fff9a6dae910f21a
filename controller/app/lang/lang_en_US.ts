<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>ContentView</name>
    <message>
        <source>14900001</source>
        <translation>Stores Mic Input, Mic Effect, Game Effect and Headphone Monitor settings all together in the unit.</translation>
    </message>
    <message>
        <source>15100000</source>
        <translation>You cannot undo this operation.</translation>
    </message>
    <message>
        <source>15200000</source>
        <translation>Do you want to discard changes?</translation>
    </message>
    <message>
        <source>15200001</source>
        <translation>Changes will be stored in the unit.</translation>
    </message>
    <message>
        <source>15300002</source>
        <translation>Select Preset(s) to copy, then press OK (multiple choices allowed).</translation>
    </message>
    <message>
        <source>15300003</source>
        <translation>Select Preset(s) to delete, then press OK (multiple choices allowed).</translation>
    </message>
    <message>
        <source>15300004</source>
        <translation>Select Preset(s) to export, then press OK (multiple choices allowed).</translation>
    </message>
    <message>
        <source>15400000</source>
        <translation>・Do not use this product for any purpose that may infringe upon the rights of any third party including copyrights, as established by law in each country or region.
・Velmor bears no responsibility for any infringement upon third party rights that may occur as a result of using this product.</translation>
    </message>
    <message>
        <source>15300021</source>
        <translation>The preset could not be loaded</translation>
    </message>
</context>
<context>
    <name>EQGraph</name>
    <message>
        <source>15100000</source>
        <translation>You cannot undo this operation.</translation>
    </message>
    <message>
        <source>15300007</source>
        <translation>%1 was changed while editing the Effect, and the edit was discarded.</translation>
    </message>
    <message>
        <source>15300017</source>
        <translation>Sets all EQ parameters to their default values.</translation>
    </message>
</context>
<context>
    <name>GameFxGuide</name>
    <message>
        <source>13240001</source>
        <translation>Select a button to edit</translation>
    </message>
    <message>
        <source>13240002</source>
        <translation>Select a Preset</translation>
    </message>
    <message>
        <source>13240003</source>
        <translation>Adjust, edit, create 
a Preset</translation>
    </message>
    <message>
        <source>13240004</source>
        <translation>Edit the Preset List</translation>
    </message>
    <message>
        <source>13240005</source>
        <translation>Switch the effect ON/OFF</translation>
    </message>
    <message>
        <source>13240006</source>
        <translation>HRTF (Head-Related Transfer Function: head acoustic transfer function) is simulated, and a stereophonic effect is given to game sounds.</translation>
    </message>
</context>
<context>
    <name>GameFxPresetSettingView</name>
    <message>
        <source>15300007</source>
        <translation>%1 was changed while editing the Effect, and the edit was discarded.</translation>
    </message>
    <message>
        <source>53210000</source>
        <translation>You can set up the voice chat audio to be heard from a certain direction so that it can be</translation>
    </message>
    <message>
        <source>53220000</source>
        <translation>7.1-channel surround effect adds presence and a realistic feel to the game sound.</translation>
    </message>
    <message>
        <source>53230000</source>
        <translation>For each game, you can emphasize or suppress certain sounds to make the game audio easier to hear.</translation>
    </message>
    <message>
        <source>53240000</source>
        <translation>Adjusts characteristics of game sound by changing the volume level of each of ten frequency bands.</translation>
    </message>
</context>
<context>
    <name>GameFxView</name>
    <message>
        <source>52000000</source>
        <translation>Effect settings optimized for various games are already provided as presets. Any one of those effect settings can be selected and assigned to the GAME EFFECT 1, 2, or 3 button on the main unit.</translation>
    </message>
    <message>
        <source>52000100</source>
        <translation>Effect settings optimized for various games are already provided as presets. One of those effect settings can be selected and assigned to a GAME EFFECT button on the main unit.</translation>
    </message>
    <message>
        <source>53000000</source>
        <translation>Selects an Effect to be assigned to the GAME EFFECT 1, 2, or 3 button on the unit.</translation>
    </message>
    <message>
        <source>53000100</source>
        <translation>Selects the effect setting to be assigned to the GAME EFFECT button on the main unit.</translation>
    </message>
    <message>
        <source>53050000</source>
        <translation>Creates a new preset.</translation>
    </message>
    <message>
        <source>53100000</source>
        <translation>Enables you to edit the USER PRESETS list. You can choose an operation such as loading a shared effect or exporting the stored effect.</translation>
    </message>
</context>
<context>
    <name>GmBasePopup</name>
    <message>
        <source>15100000</source>
        <translation>You cannot undo this operation.</translation>
    </message>
    <message>
        <source>15200005</source>
        <translation>Do you want to discard the current edit?</translation>
    </message>
    <message>
        <source>15300020</source>
        <translation>Output to the computer was unmuted</translation>
    </message>
</context>
<context>
    <name>GmGuideView</name>
    <message>
        <source>13200000</source>
        <translation>Operation Guide</translation>
    </message>
    <message>
        <source>13210000</source>
        <translation>Home screen layout</translation>
    </message>
    <message>
        <source>13220000</source>
        <translation>Mic settings</translation>
    </message>
    <message>
        <source>13230000</source>
        <translation>Mic Effect settings</translation>
    </message>
    <message>
        <source>13240000</source>
        <translation>Game Effect settings</translation>
    </message>
    <message>
        <source>13250000</source>
        <translation>HeadPhone Monitor settings</translation>
    </message>
    <message>
        <source>13260000</source>
        <translation>Streaming Audio Output settings</translation>
    </message>
</context>
<context>
    <name>HeadPhoneMonitorGuide</name>
    <message>
        <source>13250001</source>
        <translation>Adjust the volume level of your voice audio through headphones</translation>
    </message>
    <message>
        <source>13250002</source>
        <translation>Turn ON/OFF the function to adjust audio characteristics through headphones</translation>
    </message>
    <message>
        <source>13250003</source>
        <translation>Select a Preset</translation>
    </message>
    <message>
        <source>13250004</source>
        <translation>Adjust, edit, create a Preset</translation>
    </message>
    <message>
        <source>13250005</source>
        <translation>Edit the Preset List</translation>
    </message>
</context>
<context>
    <name>HeadPhoneMonitorView</name>
    <message>
        <source>15300007</source>
        <translation>%1 was changed while editing the Effect, and the edit was discarded.</translation>
    </message>
    <message>
        <source>61000000</source>
        <translation>Adjusts the monitoring level for audio input via mic.</translation>
    </message>
    <message>
        <source>62000000</source>
        <translation>Adjusts characteristics of the headphone monitor sound by changing the volume level of each of four frequency bands.</translation>
    </message>
    <message>
        <source>621000000</source>
        <translation>Headphone EQ settings that are optimized for the monitor are already provided as presets. One of those presets can be selected as the setting to apply.</translation>
    </message>
    <message>
        <source>622000000</source>
        <translation>Selects the monitor EQ setting to use for the headphones.</translation>
    </message>
    <message>
        <source>62205000</source>
        <translation>Creates a new preset.</translation>
    </message>
    <message>
        <source>62210000</source>
        <translation>Enables you to edit the USER PRESETS list. You can choose an operation such as loading a shared effect or exporting the stored effect.</translation>
    </message>
</context>
<context>
    <name>HomeGuide</name>
    <message>
        <source>13210001</source>
        <translation>Mic adjustments</translation>
    </message>
    <message>
        <source>13210002</source>
        <translation>Mic Effect settings</translation>
    </message>
    <message>
        <source>13210003</source>
        <translation>Game Effect settings</translation>
    </message>
    <message>
        <source>13210004</source>
        <translation>Headphone Monitor adjustments</translation>
    </message>
    <message>
        <source>13210005</source>
        <translation>Streaming Audio Output settings</translation>
    </message>
    <message>
        <source>13210006</source>
        <translation>App and Unit settings</translation>
    </message>
    <message>
        <source>13210007</source>
        <translation>Sound Check</translation>
    </message>
    <message>
        <source>13210008</source>
        <translation>Game Effect settings</translation>
    </message>
    <message>
        <source>13210009</source>
        <translation>Mic adjustments</translation>
    </message>
    <message>
        <source>13210011</source>
        <translation>Respective effect settings</translation>
    </message>
    <message>
        <source>13210012</source>
        <translation>Mic Effect settings</translation>
    </message>
    <message>
        <source>13210013</source>
        <translation>Main output adjustment</translation>
    </message>
</context>
<context>
    <name>HomeView</name>
    <message>
        <source>35100000</source>
        <translation>You can check the mic gain (sensitivity). Use the knob on the unit to adjust the level so that it will fall within the range labeled “OK.”</translation>
    </message>
    <message>
        <source>35150000</source>
        <translation>You can check the mic gain (sensitivity).</translation>
    </message>
    <message>
        <source>35200000</source>
        <translation>You can view the audio output level. Use the fader on the unit to adjust the level so that it will fall within the range labaled “OK.”</translation>
    </message>
</context>
<context>
    <name>MenuPanel</name>
    <message>
        <source>15300005</source>
        <translation>If you proceed, the Monitor will be turned OFF.
Do you still want to continue?</translation>
    </message>
    <message>
        <source>15300006</source>
        <translation>Quits Preset List Edit mode.
Do you still want to proceed?</translation>
    </message>
</context>
<context>
    <name>MicFxGuide</name>
    <message>
        <source>13230001</source>
        <translation>Confirm which Effect to edit</translation>
    </message>
    <message>
        <source>13230002</source>
        <translation>Select an Effect to 
assign to the button</translation>
    </message>
    <message>
        <source>13230003</source>
        <translation>Select a Preset</translation>
    </message>
    <message>
        <source>13230004</source>
        <translation>Adjust the Preset</translation>
    </message>
    <message>
        <source>13230005</source>
        <translation>Adjust the SE volume</translation>
    </message>
    <message>
        <source>13230006</source>
        <translation>Apply the SE</translation>
    </message>
    <message>
        <source>13230007</source>
        <translation>Switch assigned effect ON/OFF</translation>
    </message>
    <message>
        <source>13230008</source>
        <translation>Switch the effect ON</translation>
    </message>
    <message>
        <source>13230009</source>
        <translation>Adjust the effect level</translation>
    </message>
</context>
<context>
    <name>MicFxView</name>
    <message>
        <source>15300007</source>
        <translation>%1 was changed while editing the Effect, and the edit was discarded.</translation>
    </message>
    <message>
        <source>15300015</source>
        <translation>It will be stored as a Custom1 Preset.</translation>
    </message>
    <message>
        <source>15300016</source>
        <translation>It will be stored as a Custom2 Preset.</translation>
    </message>
    <message>
        <source>41000000</source>
        <translation>Selects a Mic Effect to be assigned to the MIC EFFECT 1 button on the unit.</translation>
    </message>
    <message>
        <source>42000000</source>
        <translation>Selects a Mic Effect to be assigned to the MIC EFFECT 2 button on the unit. You can assign either Mic Effect or SE to the MIC EFFECT 2 button.</translation>
    </message>
    <message>
        <source>42000100</source>
        <translation>Selects a Mic Effect to be assigned to the MIC EFFECT  button on the unit. You can assign either Mic Effect or SE to the MIC EFFECT  button.</translation>
    </message>
    <message>
        <source>43000000</source>
        <translation>Turns ON the bleep sound to be assigned to the MIC EFFECT 2 button on the unit. With the ON setting, audio input via mic will be replaced with the effect sound. You can assign either Mic Effect or SE to the MIC EFFECT 2 button.</translation>
    </message>
    <message>
        <source>43000100</source>
        <translation>Turns ON the bleep sound to be assigned to the MIC EFFECT  button on the unit. With the ON setting, audio input via mic will be replaced with the effect sound. You can assign either Mic Effect or SE to the MIC EFFECT  button.</translation>
    </message>
    <message>
        <source>44000000</source>
        <translation>This adjusts the microphone effect level (echo) of the MIC EFFECT 3 button on the main unit.</translation>
    </message>
    <message>
        <source>44000100</source>
        <translation>This adjusts the effect level of the ECHO button on the main unit.</translation>
    </message>
</context>
<context>
    <name>MicSettingView</name>
    <message>
        <source>15300000</source>
        <translation>It will be stored as a Custom Preset.</translation>
    </message>
    <message>
        <source>15300007</source>
        <translation>%1 was changed while editing the Effect, and the edit was discarded.</translation>
    </message>
    <message>
        <source>31000000</source>
        <translation>Cuts audio below reference level to avoid noise or mic bleed.</translation>
    </message>
    <message>
        <source>32000000</source>
        <translation>Reduces difference between high and low input volume levels or extends the length of sound decay.</translation>
    </message>
    <message>
        <source>33000000</source>
        <translation>Adjusts characteristics of mic input audio by changing the volume level of each of four frequency bands.</translation>
    </message>
    <message>
        <source>34000000</source>
        <translation>Suppressing the signal level below the specified level will prevent sound distortion.</translation>
    </message>
    <message>
        <source>35100000</source>
        <translation>You can check the mic gain (sensitivity). Use the knob on the unit to adjust the level so that it will fall within the range labeled “OK.”</translation>
    </message>
    <message>
        <source>35150000</source>
        <translation>You can check the mic gain (sensitivity).</translation>
    </message>
    <message>
        <source>35200000</source>
        <translation>You can view the audio output level. Use the fader on the unit to adjust the level so that it will fall within the range labaled “OK.”</translation>
    </message>
</context>
<context>
    <name>MicSettingsGuide</name>
    <message>
        <source>13220001</source>
        <translation>Cut unintended noise</translation>
    </message>
    <message>
        <source>13220002</source>
        <translation>Adjust audio volume to constant level</translation>
    </message>
    <message>
        <source>13220003</source>
        <translation>Adjust audio characteristics</translation>
    </message>
    <message>
        <source>13220004</source>
        <translation>Limit audio volume level</translation>
    </message>
    <message>
        <source>13220005</source>
        <translation>Volume level adjustment meter</translation>
    </message>
</context>
<context>
    <name>PresetListActions</name>
    <message>
        <source>15100000</source>
        <translation>You cannot undo this operation.</translation>
    </message>
    <message>
        <source>15200003</source>
        <translation>Do you want to delete the item(s)?</translation>
    </message>
    <message>
        <source>15300001</source>
        <translation>Unable to store because a Preset with the same name already exists.
Change the Preset name.</translation>
    </message>
    <message>
        <source>15300010</source>
        <translation>Failed to write to the file
Specify a different folder</translation>
    </message>
    <message>
        <source>15300011</source>
        <translation>%1 already exists here</translation>
    </message>
    <message>
        <source>15300012</source>
        <translation>Do you want to overwrite it?</translation>
    </message>
    <message>
        <source>15300013</source>
        <translation>Apply the same process to all conflicts</translation>
    </message>
    <message>
        <source>15300031</source>
        <translation>These files are not presets of this page and were not imported:
%1</translation>
    </message>
</context>
<context>
    <name>SaveMessagePopup</name>
    <message>
        <source>15100001</source>
        <translation>Do not show this message from now on.</translation>
    </message>
    <message>
        <source>15200002</source>
        <translation>Do you want to store changes in the unit?</translation>
    </message>
</context>
<context>
    <name>SettingsApprication</name>
    <message>
        <source>71100000</source>
        <translation>Specifies the display language for TIPS in this application software.</translation>
    </message>
    <message>
        <source>71200000</source>
        <translation>Specifies the background image for this application software.</translation>
    </message>
    <message>
        <source>71300000</source>
        <translation>Shows or hides TIPS.</translation>
    </message>
    <message>
        <source>71400000</source>
        <translation>Specifies the display scale for this application software.</translation>
    </message>
    <message>
        <source>71500000</source>
        <translation>Initializes this application software.</translation>
    </message>
</context>
<context>
    <name>SettingsHardware</name>
    <message>
        <source>72100000</source>
        <translation>Creates a backup of the unit settings.</translation>
    </message>
    <message>
        <source>72200000</source>
        <translation>Adjusts LED brightness of the unit.</translation>
    </message>
    <message>
        <source>72300000</source>
        <translation>Erases the settings stored in the unit and resets them to the factory default status.</translation>
    </message>
    <message>
        <source>72400000</source>
        <translation>Updates the unit firmware.</translation>
    </message>
    <message>
        <source>72500000</source>
        <translation>Opens the User Guide for the unit.</translation>
    </message>
    <message>
        <source>72600000</source>
        <translation>Specifies the version of HDCP to be input.</translation>
    </message>
    <message>
        <source>72610000</source>
        <translation>Specifies the format of signals that are input and output to/from this unit when it is connected to a device that supports HDMI 4K.</translation>
    </message>
    <message>
        <source>72620000</source>
        <translation>Displays information regarding the HDMI input signal.</translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>15300008</source>
        <translation>Initializes the unit to factory default status.</translation>
    </message>
    <message>
        <source>15300009</source>
        <translation>Initializes the application.
The unit settings will not be initialized.</translation>
    </message>
    <message>
        <source>15300010</source>
        <translation>Failed to write to the file
Specify a different folder</translation>
    </message>
</context>
<context>
    <name>StreamOutputMixerGuide</name>
    <message>
        <source>13260001</source>
        <translation>Streaming Effect ON/OFF</translation>
    </message>
    <message>
        <source>13260002</source>
        <translation>Mute audio</translation>
    </message>
    <message>
        <source>13260003</source>
        <translation>Adjust Streaming audio</translation>
    </message>
    <message>
        <source>13260004</source>
        <translation>Streaming audio output ON/OFF</translation>
    </message>
    <message>
        <source>13260005</source>
        <translation>Streaming audio monitor ON/OFF</translation>
    </message>
    <message>
        <source>13260006</source>
        <translation>Switch the link to knob on main unit ON/OFF</translation>
    </message>
</context>
<context>
    <name>StreamOutputMixerView</name>
    <message>
        <source>66100000</source>
        <translation>Adjusts the volume level of mic audio that is to be streamed.</translation>
    </message>
    <message>
        <source>66140000</source>
        <translation>If switched ON, the streamed mic audio input level can be adjusted using a knob on the main unit.</translation>
    </message>
    <message>
        <source>66200000</source>
        <translation>Configures the chat audio that is to be streamed.</translation>
    </message>
    <message>
        <source>66210000</source>
        <translation>Applies an effect selected via the GAME EFFECT button to the chat audio that is to be streamed.</translation>
    </message>
    <message>
        <source>66250000</source>
        <translation>If switched ON, the streamed chat audio level can be adjusted using a knob on the main unit.</translation>
    </message>
    <message>
        <source>66300000</source>
        <translation>Configures the game audio that is to be streamed.</translation>
    </message>
    <message>
        <source>66310000</source>
        <translation>Applies an effect selected via the GAME EFFECT button to the game audio that is to be streamed.</translation>
    </message>
    <message>
        <source>66350000</source>
        <translation>If switched ON, the streamed game audio level can be adjusted using a knob on the main unit.</translation>
    </message>
    <message>
        <source>67100000</source>
        <translation>Turns streaming to USB ON or OFF.</translation>
    </message>
    <message>
        <source>67200000</source>
        <translation>Turns streaming to HDMI ON or OFF.</translation>
    </message>
    <message>
        <source>67300000</source>
        <translation>Outputs audio that is to be streamed to speakers or headphones. Use the button on the unit to select the output device to which the audio is sent.</translation>
    </message>
</context>
<context>
    <name>VoiceChangerFx1</name>
    <message>
        <source>41211001</source>
        <translation>Modifies pitch of audio input via mic.</translation>
    </message>
    <message>
        <source>41211002</source>
        <translation>Modifies characteristics of audio input via mic.</translation>
    </message>
    <message>
        <source>41211003</source>
        <translation>Adjusts the volume level of modified audio.</translation>
    </message>
    <message>
        <source>41212001</source>
        <translation>Applies two different pitch changes to audio input via mic. Applies one of the pitch changes.</translation>
    </message>
    <message>
        <source>41212002</source>
        <translation>Applies two different pitch changes to audio input via mic. Applies the other pitch changes.</translation>
    </message>
    <message>
        <source>41212003</source>
        <translation>Adjusts the volume level of modified audio.</translation>
    </message>
</context>
<context>
    <name>VoiceChangerFx2</name>
    <message>
        <source>41221001</source>
        <translation>Adjusts the range to be used.</translation>
    </message>
    <message>
        <source>41221002</source>
        <translation>Adjusts the amount of distortion to be added.</translation>
    </message>
    <message>
        <source>41221003</source>
        <translation>Adjusts the volume level of modified audio.</translation>
    </message>
    <message>
        <source>41222001</source>
        <translation>Modifies the cycle of volume level change.</translation>
    </message>
    <message>
        <source>41222002</source>
        <translation>Modifies the amount (depth) of volume level change.</translation>
    </message>
    <message>
        <source>41222003</source>
        <translation>Adjusts the volume level of modified audio.</translation>
    </message>
</context>
<context>
    <name>VoiceChangerPopup</name>
    <message>
        <source>15300007</source>
        <translation>%1 was changed while editing the Effect, and the edit was discarded.</translation>
    </message>
    <message>
        <source>41210000</source>
        <translation>Modifies pitch or characteristics of audio input via mic.</translation>
    </message>
    <message>
        <source>41220000</source>
        <translation>To audio input via mic, adds a muffled echo that sounds like a voice from the radio, or adds a cyclical volume level change (tremolo).</translation>
    </message>
    <message>
        <source>41230000</source>
        <translation>Adds echo to audio input via mic to create a spatial sound expanse.</translation>
    </message>
    <message>
        <source>41240000</source>
        <translation>Adjusts characteristics of mic input audio by changing the volume level of each of three frequency bands.</translation>
    </message>
</context>
<context>
    <name>VoiceChangerReverb</name>
    <message>
        <source>41232001</source>
        <translation>Specifies time duration till reverberation starts for audio input via mic.</translation>
    </message>
    <message>
        <source>41232002</source>
        <translation>Specifies time duration till reverberation disappears.</translation>
    </message>
    <message>
        <source>41232003</source>
        <translation>Adjusts the volume level balance between audio input via mic and reverberation.</translation>
    </message>
</context>
<context>
    <name>NotConnectedView</name>
    <message>
        <source>12000000</source>
        <translation>Connect your device</translation>
    </message>
</context>
<context>
    <name>CloseSequence</name>
    <message>
        <source>15300019</source>
        <translation>Unmutes output to the computer</translation>
    </message>
    <message>
        <source>15300020</source>
        <translation>Output to the computer was unmuted</translation>
    </message>
</context>
</TS>
