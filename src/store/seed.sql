-- Rows of a delivered database.

INSERT INTO SystemProperties (Language, ComAutomatisch, Comport, Pruefzyklen, LangeKabel, Hupe,
  Protokoll, Lieferant, Kunde, Pruefer, NormalFarbe, Kurzschlussfarbe, UnterbrechungFarbe,
  WackelkontaktFarbe, JunctionFarbe)
-- Colours: blue nominal, red wrong, magenta interruption, orange loose contact, green junction.
VALUES (1, 1, 1, 5, 0, 0, 0, '', 0, 0, 16711680, 255, 16711935, 36095, 40960);

-- The administrator; the password is the empty one (hash of ten blanks).
-- Its number stays clear of the numbers the tester dialog hands out.
INSERT INTO Pruefer (Laufnummer, Pruefername, Passwort, Bemerkungen) VALUES (32767, 'Administrator',
  '$argon2id$v=19$m=65536,t=2,p=1$/GSqSxjn0EkeuI4G+xoCqQ$1NWBGtuKE4lg2vglZ+isHW6pApw9LtCyH4l6GHD+uMI', '');

INSERT INTO Titels (TitelNumber, TitelD, TitelE) VALUES
 (1, 'Projekt öffnen', 'Open project'),
 (2, 'Projektauswahl', 'Project selection'),
 (3, 'Projekt speichern', 'Save project'),
 (4, 'Projekt nicht gefunden', 'Project not found'),
 (5, 'Kabeleditor schließen', 'Close cable editor'),
 (6, 'Eingabefehler', 'Input error'),
 (20, 'Speichern unter', 'Save as'),
 (36, 'Löschen', 'Delete'),
 (37, 'Kunde wird verwendet', 'Customer in use'),
 (38, 'Prüfer wird verwendet', 'Auditor in use'),
 (39, 'Kabel lernen', 'Learn cable'),
 (40, 'Tester programmieren', 'Program tester'),
 (41, 'Tester auslesen', 'Read out tester'),
 (42, 'Verbindung zum Tester', 'Tester connection'),
 (43, 'Stückzähler', 'Piece counter'),
 (44, 'Anmeldung', 'Login'),
 (45, 'Prüfer editieren', 'Edit auditors'),
 (46, 'Prüfprotokoll', 'Test report');

INSERT INTO Messages (MessageNumber, MessageD, MessageE) VALUES
 (1, 'Es ist noch kein Projekt gespeichert.', 'No project has been saved yet.'),
 (2, 'Bitte geben Sie einen Projektnamen ein.', 'Please enter a project name.'),
 (3, 'Für diesen Kunden gibt es schon ein Projekt mit diesem Namen. Überschreiben?',
     'This customer already has a project of this name. Overwrite it?'),
 (4, 'Das Projekt hat ungespeicherte Änderungen. Trotzdem fortfahren und die Änderungen verwerfen?',
     'The project has unsaved changes. Continue anyway and discard them?'),
 (5, 'Für den gewählten Kunden gibt es kein Projekt mit diesem Namen.',
     'The chosen customer has no project of this name.'),
 (14, 'Bitte geben Sie den Namen des Prüfers ein.', 'Please enter the auditor''s name.'),
 (15, 'Soll dieser Prüfer wirklich gelöscht werden?', 'Do you really want to delete this auditor?'),
 (16, 'Soll dieser Kunde wirklich gelöscht werden?', 'Do you really want to delete this customer?'),
 (17, 'Der Kunde wurde gelöscht.', 'The customer has been deleted.'),
 (18, 'Der Prüfer wurde gelöscht.', 'The auditor has been deleted.'),
 (19, 'Bitte geben Sie den Namen des Kunden ein.', 'Please enter the customer''s name.'),
 (20, 'Es ist noch kein Kunde angelegt. Bitte legen Sie zuerst einen Kunden an.',
     'No customer exists yet. Please create a customer first.'),
 (21, 'Dieser Kunde wird von Projekten verwendet und kann nicht gelöscht werden.',
     'This customer is used by projects and cannot be deleted.'),
 (22, 'Dieser Prüfer wird von Projekten verwendet und kann nicht gelöscht werden.',
     'This auditor is used by projects and cannot be deleted.'),
 (23, 'Das Kabel wurde gelernt.', 'The cable has been learned.'),
 (24, 'Der Tester wurde programmiert.', 'The tester has been programmed.'),
 (25, 'Die Einstellungen des Testers wurden ausgelesen.', 'The tester settings have been read out.'),
 (26, 'An keiner Schnittstelle wurde ein Tester gefunden. Bitte Kabel und Stromversorgung des Testers prüfen.',
     'No tester was found on any port. Please check the tester''s cable and power supply.'),
 (27, 'Der Tester wird jetzt mit den aktuellen Verbindungen programmiert. Fortfahren?',
     'The tester will now be programmed with the current connections. Continue?'),
 (28, 'Der Tester meldet sich nicht bereit. Bitte den Tester aus- und wieder einschalten.',
     'The tester reports that it is not ready. Please switch the tester off and on again.'),
 (29, 'Soll der Stückzähler auf 0 zurückgesetzt werden?', 'Reset the piece counter to 0?'),
 (30, 'Das Passwort ist falsch.', 'The password is wrong.'),
 (32, 'Passwort und Wiederholung stimmen nicht überein.', 'The password and its repetition do not match.'),
 (33, 'Die Änderungen sind noch nicht gespeichert. Jetzt speichern?',
     'The changes have not been saved yet. Save them now?'),
 (34, 'Es konnte kein freier Dateiname für das Prüfprotokoll gefunden werden.',
     'No free file name could be found for the test report.');
