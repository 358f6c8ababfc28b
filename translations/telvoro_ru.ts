<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>telvoro::SecretBox</name>
    <message>
        <source>Remember in the keyring</source>
        <translation>Запомнить в связке ключей</translation>
    </message>
    <message>
        <source>The secret of the gate %1:</source>
        <extracomment>%1 is the gate&apos;s name</extracomment>
        <translation>Секрет шлюза %1:</translation>
    </message>
</context>
<context>
    <name>telvoro::TAboutBox</name>
    <message>
        <source>Version %1</source>
        <extracomment>%1 is the version, as &quot;0.2 beta&quot;</extracomment>
        <translation>Версия %1</translation>
    </message>
    <message>
        <source>Made by the Telvoro project</source>
        <translation>Разработка: проект Telvoro</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Write to %1</source>
        <extracomment>%1 is the maker&apos;s mail address</extracomment>
        <translation>Пишите на %1</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
</context>
<context>
    <name>telvoro::TForm1</name>
    <message>
        <source>Phone</source>
        <translation>Телефон</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Оператор</translation>
    </message>
    <message>
        <source>Gate</source>
        <translation>Шлюз</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>&amp;Отправить</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>Flash SMS</source>
        <translation>Flash SMS</translation>
    </message>
    <message>
        <source>Sending…</source>
        <translation>Отправка…</translation>
    </message>
    <message>
        <source>Sent: no answer</source>
        <translation>Послано, без ответа</translation>
    </message>
    <message>
        <source>Sent: %1</source>
        <extracomment>%1 is the gate&apos;s status line, as &quot;HTTP/1.1 200 OK&quot;</extracomment>
        <translation>Послано: %1</translation>
    </message>
</context>
</TS>
