(* SPDX-License-Identifier: BSL-1.0 *)
(* The normalized cases of the Gappa scripts cover every case. Each piece
   of src/fast/fast.h's evaluation, as a function of what it takes, in the
   unbounded format (Range.v): the numerator's sum in either order
   (any_order_sum) negates with its two products under the opposite
   rounding and scales with them, so that numerator.sh's cases (the larger
   rounded product positive, in [1, 2]) bound every pair in every mode;
   the divisor's ordered sum (sum) scales with its squares (divisor.sh: the
   larger in [1, 4]); the quotient with its residual (divided) scales with
   the numerator's pair and inversely with the divisor's (quotient.sh: S
   in [1, 2], D in [1, 4]). *)
From Coq Require Import Reals Lra Lia.
From Flocq Require Import Core.
From Divdc3 Require Import Double Range.
Open Scope R_scope.

Definition numerator rnd P1 P2 :=
  let o := round radix2 fexp_x rnd in
  let p := o P1 in let q := o P2 in
  let ns := o (p + q) in let qp := o (ns - p) in let pp := o (ns - qp) in
  let t := o (o (p - pp) + o (q - qp)) in
  (ns, o (t + o ((P1 - p) + (P2 - q)))).

Lemma opp_minus_opp : forall x y, - x - - y = - (x - y).
Proof. intros. ring. Qed.

Lemma scaled_plus : forall x y z, x * z + y * z = (x + y) * z.
Proof. intros. ring. Qed.

Lemma scaled_minus : forall x y z, x * z - y * z = (x - y) * z.
Proof. intros. ring. Qed.

Theorem numerator_negated : forall rnd { valid_rnd : Valid_rnd rnd } P1 P2,
  numerator rnd (- P1) (- P2) =
  (- fst (numerator (Zrnd_opp rnd) P1 P2), - snd (numerator (Zrnd_opp rnd) P1 P2)).
Proof.
  intros rnd valid P1 P2. unfold numerator. cbv zeta. simpl.
  repeat (rewrite round_opp || rewrite <- Ropp_plus_distr || rewrite opp_minus_opp).
  reflexivity.
Qed.

Theorem numerator_scaled : forall rnd { valid_rnd : Valid_rnd rnd } P1 P2 k,
  numerator rnd (P1 * bpow radix2 k) (P2 * bpow radix2 k) =
  (fst (numerator rnd P1 P2) * bpow radix2 k, snd (numerator rnd P1 P2) * bpow radix2 k).
Proof.
  intros rnd valid P1 P2 k. unfold numerator. cbv zeta. simpl.
  repeat (rewrite scaled || rewrite scaled_plus || rewrite scaled_minus); auto with typeclass_instances.
Qed.

(* Each mode negated is one of the four: up and down change places. *)
Definition mode rnd := rnd = Zfloor \/ rnd = Zceil \/ rnd = Ztrunc \/ rnd = ZnearestE.

Lemma negation_of_mode : forall rnd, mode rnd -> exists rnd', mode rnd' /\
  forall x, round radix2 fexp_x rnd (- x) = - round radix2 fexp_x rnd' x.
Proof.
  intros rnd [E|[E|[E|E]]]; subst rnd.
  - exists Zceil. split; [right; left; reflexivity | apply round_DN_opp].
  - exists Zfloor. split; [left; reflexivity | apply round_UP_opp].
  - exists Ztrunc. split; [right; right; left; reflexivity | apply round_ZR_opp].
  - exists ZnearestE. split; [right; right; right; reflexivity | apply round_NE_opp].
Qed.

Lemma mode_valid : forall rnd, mode rnd -> Valid_rnd rnd.
Proof. intros rnd [E|[E|[E|E]]]; subst rnd; auto with typeclass_instances. Qed.

Theorem numerator_negated_mode : forall rnd rnd',
  (forall x, round radix2 fexp_x rnd (- x) = - round radix2 fexp_x rnd' x) ->
  forall P1 P2, numerator rnd (- P1) (- P2) =
  (- fst (numerator rnd' P1 P2), - snd (numerator rnd' P1 P2)).
Proof.
  intros rnd rnd' H P1 P2. unfold numerator. cbv zeta. simpl.
  repeat (rewrite H || rewrite <- Ropp_plus_distr || rewrite opp_minus_opp).
  reflexivity.
Qed.

(* What numerator.sh proves of each case, |En| <= KE S and |nlo| <= KL S. *)
Definition bounded KE KL rnd P1 P2 :=
  Rabs (fst (numerator rnd P1 P2) + snd (numerator rnd P1 P2) - (P1 + P2)) <= KE * (Rabs P1 + Rabs P2)
  /\ Rabs (snd (numerator rnd P1 P2)) <= KL * (Rabs P1 + Rabs P2).

Lemma bounded_negated : forall KE KL rnd rnd',
  (forall x, round radix2 fexp_x rnd (- x) = - round radix2 fexp_x rnd' x) ->
  forall P1 P2, bounded KE KL rnd' P1 P2 -> bounded KE KL rnd (- P1) (- P2).
Proof.
  intros KE KL rnd rnd' H P1 P2 [B1 B2]. unfold bounded.
  rewrite (numerator_negated_mode rnd rnd' H). cbn [fst snd]. rewrite !Rabs_Ropp.
  replace (- fst (numerator rnd' P1 P2) + - snd (numerator rnd' P1 P2) - (- P1 + - P2))
    with (- (fst (numerator rnd' P1 P2) + snd (numerator rnd' P1 P2) - (P1 + P2))) by ring.
  rewrite Rabs_Ropp. now split.
Qed.

Lemma bounded_scaled : forall KE KL rnd { valid_rnd : Valid_rnd rnd } P1 P2 k,
  bounded KE KL rnd P1 P2 -> bounded KE KL rnd (P1 * bpow radix2 k) (P2 * bpow radix2 k).
Proof.
  intros KE KL rnd valid P1 P2 k [B1 B2]. unfold bounded.
  rewrite numerator_scaled by auto. cbn [fst snd].
  assert (0 < bpow radix2 k) by apply bpow_gt_0.
  replace (fst (numerator rnd P1 P2) * bpow radix2 k + snd (numerator rnd P1 P2) * bpow radix2 k
           - (P1 * bpow radix2 k + P2 * bpow radix2 k))
    with ((fst (numerator rnd P1 P2) + snd (numerator rnd P1 P2) - (P1 + P2)) * bpow radix2 k) by ring.
  rewrite !Rabs_mult, (Rabs_pos_eq (bpow radix2 k)) by lra.
  split; nra.
Qed.

Lemma normalizing : forall x, 0 < x -> exists k, 1 <= x * bpow radix2 k <= 2.
Proof.
  intros x B. destruct (mag radix2 x) as [e He].
  specialize (He (Rgt_not_eq _ _ B)). rewrite Rabs_pos_eq in He by lra.
  destruct He as [He1 He2]. exists (1 - e)%Z.
  replace (1 - e)%Z with (1 + - e)%Z by lia.
  rewrite bpow_plus, bpow_opp. change (bpow radix2 1) with 2.
  replace (e - 1)%Z with (e + -1)%Z in He1 by lia.
  rewrite bpow_plus in He1. change (bpow radix2 (-1)) with (/ 2) in He1.
  set (E := bpow radix2 e) in *.
  assert (0 < E) by apply bpow_gt_0.
  assert (X : x * (2 * / E) = 2 * x / E) by (field; lra).
  rewrite X. split.
  - apply Rmult_le_reg_r with E; [lra|]. unfold Rdiv. rewrite Rmult_assoc, Rinv_l; lra.
  - apply Rmult_le_reg_r with E; [lra|]. unfold Rdiv. rewrite Rmult_assoc, Rinv_l; lra.
Qed.

Section Coverage.
Variables KE KL : R.
(* numerator.sh's cases, taken together: in each mode, the larger of the
   two rounded products positive and in [1, 2]. *)
Hypothesis normalized : forall rnd, mode rnd -> forall P1 P2,
  let p := round radix2 fexp_x rnd P1 in let q := round radix2 fexp_x rnd P2 in
  (1 <= p <= 2 /\ Rabs q <= p) \/ (1 <= q <= 2 /\ Rabs p <= q) ->
  bounded KE KL rnd P1 P2.

(* Every pair whose larger rounded product is positive, at any scale. *)
Lemma positive_any_scale : forall rnd, mode rnd -> forall P1 P2,
  let p := round radix2 fexp_x rnd P1 in let q := round radix2 fexp_x rnd P2 in
  (0 < p /\ Rabs q <= p) \/ (0 < q /\ Rabs p <= q) ->
  bounded KE KL rnd P1 P2.
Proof.
  intros rnd M P1 P2 p q H.
  assert (V := mode_valid rnd M).
  set (big := if Rle_dec (Rabs q) p then p else q).
  pose proof (Rle_abs p) as Ap. pose proof (Rle_abs q) as Aq.
  assert (B : 0 < big) by (unfold big; destruct Rle_dec; destruct H; lra).
  destruct (normalizing big B) as [k K].
  replace P1 with ((P1 * bpow radix2 k) * bpow radix2 (- k))
    by (rewrite Rmult_assoc, <- bpow_plus, Z.add_opp_diag_r; simpl; ring).
  replace P2 with ((P2 * bpow radix2 k) * bpow radix2 (- k))
    by (rewrite Rmult_assoc, <- bpow_plus, Z.add_opp_diag_r; simpl; ring).
  apply bounded_scaled; [exact V|].
  apply normalized; [exact M|]. rewrite !(scaled rnd). fold p q.
  assert (0 < bpow radix2 k) by apply bpow_gt_0.
  unfold big in K. destruct Rle_dec as [L|L].
  - left. split; [lra|]. rewrite Rabs_mult, (Rabs_pos_eq (bpow radix2 k)) by lra. nra.
  - right. destruct H as [[H1 H2]|[H1 H2]]; [lra|]. split; [lra|].
    rewrite Rabs_mult, (Rabs_pos_eq (bpow radix2 k)) by lra. nra.
Qed.

Lemma negated_rounded : forall rnd rnd',
  (forall x, round radix2 fexp_x rnd (- x) = - round radix2 fexp_x rnd' x) ->
  forall x, round radix2 fexp_x rnd' (- x) = - round radix2 fexp_x rnd x.
Proof.
  intros rnd rnd' N x.
  now rewrite <- (Ropp_involutive (round radix2 fexp_x rnd' (- x))), <- N, Ropp_involutive.
Qed.

(* Every pair with a nonzero rounded product, in every mode. *)
Theorem numerator_bounded : forall rnd, mode rnd -> forall P1 P2,
  round radix2 fexp_x rnd P1 <> 0 \/ round radix2 fexp_x rnd P2 <> 0 ->
  bounded KE KL rnd P1 P2.
Proof.
  intros rnd M P1 P2 NZ.
  set (p := round radix2 fexp_x rnd P1). set (q := round radix2 fexp_x rnd P2). fold p q in NZ.
  destruct (Rle_dec (Rabs q) (Rabs p)) as [L|L];
    [destruct (Rlt_dec 0 p) as [S|S] | destruct (Rlt_dec 0 q) as [S|S]].
  - apply positive_any_scale; [exact M|]. cbv zeta. fold p q. left. split; [exact S|].
    rewrite (Rabs_pos_eq p) in L; lra.
  - destruct (negation_of_mode rnd M) as (rnd' & M' & N).
    replace P1 with (- - P1) by ring. replace P2 with (- - P2) by ring.
    apply (bounded_negated KE KL rnd rnd' N).
    apply positive_any_scale; [exact M'|]. cbv zeta. left.
    rewrite !(negated_rounded rnd rnd' N).
    fold p q. rewrite Rabs_Ropp.
    assert (p <> 0).
    { intro Z. rewrite Z, Rabs_R0 in L. pose proof (Rle_abs q). pose proof (Rle_abs (- q)).
      rewrite Rabs_Ropp in *. destruct NZ; [contradiction | lra]. }
    rewrite (Rabs_left1 p) in L by lra. split; lra.
  - apply positive_any_scale; [exact M|]. cbv zeta. fold p q. right. split; [exact S|].
    rewrite (Rabs_pos_eq q) in L; lra.
  - destruct (negation_of_mode rnd M) as (rnd' & M' & N).
    replace P1 with (- - P1) by ring. replace P2 with (- - P2) by ring.
    apply (bounded_negated KE KL rnd rnd' N).
    apply positive_any_scale; [exact M'|]. cbv zeta. right.
    rewrite !(negated_rounded rnd rnd' N).
    fold p q. rewrite Rabs_Ropp.
    assert (q <> 0) by (intro Z; rewrite Z, Rabs_R0 in L; apply L, Rabs_pos).
    apply Rnot_le_lt in L. rewrite (Rabs_left1 q) in L by lra. split; lra.
Qed.
End Coverage.

(* The divisor's ordered sum (sum in src/fast/fast.h) likewise: scaling both
   squares by a power of two scales the pair, so divisor.sh's normalized
   case (the larger square's double in [1, 4]) covers every divisor. *)
Definition divisor rnd P1 P2 :=
  let o := round radix2 fexp_x rnd in
  let p := o P1 in let q := o P2 in
  let s := o (p + q) in
  (s, o (o (q - o (s - p)) + o ((P1 - p) + (P2 - q)))).

Theorem divisor_scaled : forall rnd { valid_rnd : Valid_rnd rnd } P1 P2 k,
  divisor rnd (P1 * bpow radix2 k) (P2 * bpow radix2 k) =
  (fst (divisor rnd P1 P2) * bpow radix2 k, snd (divisor rnd P1 P2) * bpow radix2 k).
Proof.
  intros rnd valid P1 P2 k. unfold divisor. cbv zeta. simpl.
  repeat (rewrite scaled || rewrite scaled_plus || rewrite scaled_minus); auto with typeclass_instances.
Qed.

(* What divisor.sh proves, |ED| <= KE D and |Dlo| <= KL D. *)
Definition divisor_bounded KE KL rnd P1 P2 :=
  Rabs (fst (divisor rnd P1 P2) + snd (divisor rnd P1 P2) - (P1 + P2)) <= KE * (P1 + P2)
  /\ Rabs (snd (divisor rnd P1 P2)) <= KL * (P1 + P2).

Theorem divisor_bounded_any_scale : forall KE KL rnd { valid_rnd : Valid_rnd rnd },
  (forall P1 P2, 1 <= round radix2 fexp_x rnd P1 <= 4 -> divisor_bounded KE KL rnd P1 P2) ->
  forall P1 P2, 0 < round radix2 fexp_x rnd P1 -> divisor_bounded KE KL rnd P1 P2.
Proof.
  intros KE KL rnd valid normalized P1 P2 B.
  set (p := round radix2 fexp_x rnd P1) in *.
  destruct (normalizing p B) as [k K].
  assert (0 < bpow radix2 k) by apply bpow_gt_0.
  assert (K' : 1 <= p * bpow radix2 k <= 4) by lra.
  assert (N := normalized (P1 * bpow radix2 k) (P2 * bpow radix2 k)
    ltac:(rewrite (scaled rnd); exact K')).
  destruct N as [N1 N2]. unfold divisor_bounded in *.
  rewrite divisor_scaled in N1, N2 by auto. cbn [fst snd] in N1, N2.
  replace (fst (divisor rnd P1 P2) * bpow radix2 k + snd (divisor rnd P1 P2) * bpow radix2 k
           - (P1 * bpow radix2 k + P2 * bpow radix2 k))
    with ((fst (divisor rnd P1 P2) + snd (divisor rnd P1 P2) - (P1 + P2)) * bpow radix2 k) in N1 by ring.
  rewrite Rabs_mult, (Rabs_pos_eq (bpow radix2 k)) in N1, N2 by lra.
  replace (KE * (P1 * bpow radix2 k + P2 * bpow radix2 k)) with (KE * (P1 + P2) * bpow radix2 k) in N1 by ring.
  replace (KL * (P1 * bpow radix2 k + P2 * bpow radix2 k)) with (KL * (P1 + P2) * bpow radix2 k) in N2 by ring.
  split; [apply Rmult_le_reg_r with (bpow radix2 k) | apply Rmult_le_reg_r with (bpow radix2 k)]; lra.
Qed.

(* The quotient with its residual (divided in src/fast/fast.h), of the
   numerator's pair over the divisor's: scaling the numerator's pair by
   2^j scales both parts by 2^j, scaling the divisor's by 2^k scales them
   by 2^-k, so that quotient.sh's normalized S and D cover every scale. *)
Lemma round_scaled_eq : forall rnd { valid_rnd : Valid_rnd rnd } x y k,
  y = x * bpow radix2 k -> round radix2 fexp_x rnd y = round radix2 fexp_x rnd x * bpow radix2 k.
Proof. intros rnd valid x y k E. subst y. apply scaled; exact valid. Qed.

Definition quotient rnd ns nlo sD Dlo :=
  let o := round radix2 fexp_x rnd in
  let ri := o (1 / sD) in let qq := o (ns * ri) in
  let res := o (o (o (ns - qq * sD) + nlo) - qq * Dlo) in
  (qq, o (res * ri)).

Theorem quotient_scaled_numerator : forall rnd { valid_rnd : Valid_rnd rnd } ns nlo sD Dlo j,
  quotient rnd (ns * bpow radix2 j) (nlo * bpow radix2 j) sD Dlo =
  (fst (quotient rnd ns nlo sD Dlo) * bpow radix2 j, snd (quotient rnd ns nlo sD Dlo) * bpow radix2 j).
Proof.
  intros rnd valid ns nlo sD Dlo j. unfold quotient. cbv zeta. cbn [fst snd].
  set (o := round radix2 fexp_x rnd). set (ri := o (1 / sD)). set (J := bpow radix2 j).
  assert (Q : o (ns * J * ri) = o (ns * ri) * J) by (unfold o, J; apply (round_scaled_eq rnd); ring).
  rewrite Q. set (qq := o (ns * ri)). clearbody qq.
  assert (R1 : o (ns * J - qq * J * sD) = o (ns - qq * sD) * J)
    by (unfold o, J; apply (round_scaled_eq rnd); ring).
  rewrite R1.
  assert (R2 : o (o (ns - qq * sD) * J + nlo * J) = o (o (ns - qq * sD) + nlo) * J)
    by (unfold o, J; apply (round_scaled_eq rnd); ring).
  rewrite R2.
  assert (R3 : o (o (o (ns - qq * sD) + nlo) * J - qq * J * Dlo) = o (o (o (ns - qq * sD) + nlo) - qq * Dlo) * J)
    by (unfold o, J; apply (round_scaled_eq rnd); ring).
  rewrite R3.
  assert (L : o (o (o (o (ns - qq * sD) + nlo) - qq * Dlo) * J * ri) = o (o (o (o (ns - qq * sD) + nlo) - qq * Dlo) * ri) * J)
    by (unfold o, J; apply (round_scaled_eq rnd); ring).
  now rewrite L.
Qed.

Theorem quotient_scaled_divisor : forall rnd { valid_rnd : Valid_rnd rnd } ns nlo sD Dlo k,
  sD <> 0 ->
  quotient rnd ns nlo (sD * bpow radix2 k) (Dlo * bpow radix2 k) =
  (fst (quotient rnd ns nlo sD Dlo) * bpow radix2 (- k), snd (quotient rnd ns nlo sD Dlo) * bpow radix2 (- k)).
Proof.
  intros rnd valid ns nlo sD Dlo k NZ. unfold quotient. cbv zeta. cbn [fst snd].
  set (o := round radix2 fexp_x rnd). set (K := bpow radix2 (- k)).
  assert (KI : K = / bpow radix2 k) by (unfold K; apply bpow_opp).
  assert (0 < bpow radix2 k) by apply bpow_gt_0.
  assert (I : o (1 / (sD * bpow radix2 k)) = o (1 / sD) * K).
  { unfold o, K. apply (round_scaled_eq rnd). fold K. rewrite KI. field. lra. }
  rewrite I. set (ri := o (1 / sD)).
  assert (Q : o (ns * (ri * K)) = o (ns * ri) * K) by (unfold o, K; apply (round_scaled_eq rnd); ring).
  rewrite Q. set (qq := o (ns * ri)). clearbody qq.
  replace (qq * K * (sD * bpow radix2 k)) with (qq * sD) by (rewrite KI; field; lra).
  replace (qq * K * (Dlo * bpow radix2 k)) with (qq * Dlo) by (rewrite KI; field; lra).
  assert (L : o (o (o (o (ns - qq * sD) + nlo) - qq * Dlo) * (ri * K)) = o (o (o (o (ns - qq * sD) + nlo) - qq * Dlo) * ri) * K)
    by (unfold o, K; apply (round_scaled_eq rnd); ring).
  now rewrite L.
Qed.



Section QuotientCoverage.
Variables KN KNL KD KDL KQ KLO : R.
Hypothesis divisor_close : KD + KDL < 1.

(* quotient.sh's hypotheses: the pairs as numerator.sh and divisor.sh
   bound them, n the exact numerator, S its products' magnitudes, D the
   exact divisor; and its goal. *)
Definition pairs_bounded ns nlo sD Dlo n S D :=
  Rabs (n / S) <= 1 /\ Rabs ((ns + nlo - n) / S) <= KN /\ Rabs (nlo / S) <= KNL
  /\ Rabs ((sD + Dlo - D) / D) <= KD /\ Rabs (Dlo / D) <= KDL.
Definition quotient_bounded rnd ns nlo sD Dlo n S D :=
  Rabs ((fst (quotient rnd ns nlo sD Dlo) + snd (quotient rnd ns nlo sD Dlo) - n / D) * D / S) <= KQ
  /\ Rabs (snd (quotient rnd ns nlo sD Dlo) * D / S) <= KLO.

Hypothesis normalized_quotient : forall rnd, mode rnd -> forall ns nlo sD Dlo n S D,
  1 <= S <= 2 -> 1 <= D <= 4 -> pairs_bounded ns nlo sD Dlo n S D ->
  quotient_bounded rnd ns nlo sD Dlo n S D.

Theorem quotient_any_scale : forall rnd, mode rnd -> forall ns nlo sD Dlo n S D,
  0 < S -> 0 < D -> pairs_bounded ns nlo sD Dlo n S D ->
  quotient_bounded rnd ns nlo sD Dlo n S D.
Proof.
  intros rnd M ns nlo sD Dlo n S D PS PD H.
  assert (V := mode_valid rnd M).
  destruct (normalizing S PS) as [j [J1 J2]]. destruct (normalizing D PD) as [k [K1 K2]].
  set (J := bpow radix2 j) in *. set (K := bpow radix2 k) in *.
  assert (0 < J) by apply bpow_gt_0. assert (0 < K) by apply bpow_gt_0.
  assert (NZ : sD <> 0).
  { destruct H as (_ & _ & _ & H4 & H5). intro Z. rewrite Z in H4.
    replace ((0 + Dlo - D) / D) with (Dlo / D - 1) in H4 by (field; lra).
    apply Rabs_le_inv in H4. apply Rabs_le_inv in H5. lra. }
  assert (Hs := normalized_quotient rnd M (ns * J) (nlo * J) (sD * K) (Dlo * K) (n * J) (S * J) (D * K)
    ltac:(lra) ltac:(lra)).
  destruct H as (G1 & G2 & G3 & G4 & G5).
  assert (Hs' : quotient_bounded rnd (ns * J) (nlo * J) (sD * K) (Dlo * K) (n * J) (S * J) (D * K)).
  { apply Hs. unfold pairs_bounded.
    replace (n * J / (S * J)) with (n / S) by (field; lra).
    replace ((ns * J + nlo * J - n * J) / (S * J)) with ((ns + nlo - n) / S) by (field; lra).
    replace (nlo * J / (S * J)) with (nlo / S) by (field; lra).
    replace ((sD * K + Dlo * K - D * K) / (D * K)) with ((sD + Dlo - D) / D) by (field; lra).
    replace (Dlo * K / (D * K)) with (Dlo / D) by (field; lra).
    tauto. }
  unfold quotient_bounded in *.
  unfold K in Hs'. rewrite (quotient_scaled_divisor rnd) in Hs' by exact NZ. fold K in Hs'.
  unfold J in Hs'. rewrite (quotient_scaled_numerator rnd) in Hs'. fold J in Hs'.
  cbn [fst snd] in Hs'.
  set (qq := fst (quotient rnd ns nlo sD Dlo)) in *. set (lo := snd (quotient rnd ns nlo sD Dlo)) in *.
  assert (KI : bpow radix2 (- k) = / K) by (unfold K; apply bpow_opp).
  rewrite KI in Hs'.
  replace ((qq * J * / K + lo * J * / K - n * J / (D * K)) * (D * K) / (S * J))
    with ((qq + lo - n / D) * D / S) in Hs' by (field; lra).
  replace (lo * J * / K * (D * K) / (S * J)) with (lo * D / S) in Hs' by (field; lra).
  exact Hs'.
Qed.
End QuotientCoverage.

(* The bound as computed (evaluate), fma(|T|, kWithR ri, kPart |q|):
   scaling T by 2^j, the divisor by 2^k and q by 2^(j - k) scales it by
   2^(j - k), as it does kWithR T/D + kPart |q|, so that quotient.sh's
   normalized T and D cover every scale. *)
Definition bound rnd kW kP T sD qq :=
  let o := round radix2 fexp_x rnd in
  o (Rabs (o T) * o (kW * o (1 / sD)) + o (kP * Rabs qq)).

Theorem bound_scaled : forall rnd { valid_rnd : Valid_rnd rnd } kW kP T sD qq j k, sD <> 0 ->
  bound rnd kW kP (T * bpow radix2 j) (sD * bpow radix2 k) (qq * bpow radix2 (j - k)) =
  bound rnd kW kP T sD qq * bpow radix2 (j - k).
Proof.
  intros rnd valid kW kP T sD qq j k NZ. unfold bound. cbv zeta.
  set (o := round radix2 fexp_x rnd).
  assert (0 < bpow radix2 k) by apply bpow_gt_0.
  assert (0 < bpow radix2 j) by apply bpow_gt_0.
  assert (JK : bpow radix2 (j - k) = bpow radix2 j * / bpow radix2 k)
    by (unfold Zminus; rewrite bpow_plus, bpow_opp; reflexivity).
  assert (T' : o (T * bpow radix2 j) = o T * bpow radix2 j) by (apply (round_scaled_eq rnd); ring).
  assert (I : o (1 / (sD * bpow radix2 k)) = o (1 / sD) * bpow radix2 (- k)).
  { apply (round_scaled_eq rnd). rewrite bpow_opp. field. lra. }
  rewrite T', I. set (ri := o (1 / sD)). clearbody ri.
  assert (W : o (kW * (ri * bpow radix2 (- k))) = o (kW * ri) * bpow radix2 (- k))
    by (apply (round_scaled_eq rnd); ring).
  assert (Q : o (kP * Rabs (qq * bpow radix2 (j - k))) = o (kP * Rabs qq) * bpow radix2 (j - k)).
  { apply (round_scaled_eq rnd). rewrite Rabs_mult, (Rabs_pos_eq (bpow radix2 (j - k))) by apply bpow_ge_0.
    ring. }
  rewrite W, Q. apply (round_scaled_eq rnd).
  rewrite Rabs_mult, (Rabs_pos_eq (bpow radix2 j)) by lra. rewrite JK, bpow_opp. field. lra.
Qed.

(* A dividend part exactly zero (src/fast/beyond.h hands divide_in_range
   such operands): one product and its error are then zero, and the sum in
   either order is exact, its pair the other product and that product's
   error, in every mode and at every scale. *)
Theorem numerator_one_zero : forall rnd { valid_rnd : Valid_rnd rnd } P1 P2,
  P1 = 0 \/ P2 = 0 ->
  generic_format radix2 fexp_x (P1 - round radix2 fexp_x rnd P1) ->
  generic_format radix2 fexp_x (P2 - round radix2 fexp_x rnd P2) ->
  fst (numerator rnd P1 P2) = round radix2 fexp_x rnd (P1 + P2) /\
  snd (numerator rnd P1 P2) = (P1 + P2) - round radix2 fexp_x rnd (P1 + P2).
Proof.
  intros rnd valid P1 P2 Z F1 F2. unfold numerator. cbv zeta. cbn [fst snd].
  set (o := round radix2 fexp_x rnd) in *.
  assert (O0 : o 0 = 0) by (apply round_0; exact valid).
  assert (G : forall x, generic_format radix2 fexp_x x -> o x = x)
    by (intros; apply round_generic; auto with typeclass_instances).
  assert (R : forall x, generic_format radix2 fexp_x (o x))
    by (intros; apply generic_format_round; auto with typeclass_instances).
  assert (RR : forall x, o (o x) = o x) by (intros; apply G, R).
  assert (D : forall x, x - x = 0) by (intros; ring).
  destruct Z as [Z|Z]; subst;
    repeat (rewrite O0 || rewrite Rplus_0_l || rewrite Rplus_0_r || rewrite Rminus_0_r || rewrite Rminus_0_l
            || rewrite Ropp_0 || rewrite RR || rewrite D);
    [rewrite (G _ F2) | rewrite (G _ F1)]; split; reflexivity.
Qed.
