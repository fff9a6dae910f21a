<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Greeting</name>
    <message>
        <source>greeting</source>
        <translation>Konnichiwa</translation>
    </message>
</context>
</TS>
